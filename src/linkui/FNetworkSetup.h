#pragma once
// The network setup window: the device ID written into every request and the
// device's IP address for the network link. It writes its results straight
// into the main window through LNetworkSetupHost; the main window refreshes
// the address boxes through ShowIpAddress when discovery or the address
// drop-down changes the device address.

#include <QDialog>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "LNetDiscovery.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// What the window needs of the main window.
class LNetworkSetupHost {
  public:
    virtual ~LNetworkSetupHost() = default;
    virtual std::uint8_t GetDeviceId() const = 0;
    virtual void SetDeviceId(int id) = 0;
    virtual bool IsConnected() const = 0;
    virtual netd::Ipv4 GetIpAddress() const = 0;
    virtual void SetIpAddress(const netd::Ipv4& address) = 0;
    // The address the TCP client socket connects to.
    virtual void SetClientAddress(const std::string& text) = 0;
    // The main window's address label lbShowIp.
    virtual void ShowIpText(const std::string& text) = 0;
    virtual std::string LangString(std::string_view key) const = 0;
    // The information box with the text of a language key, modal.
    virtual void ShowInformation(std::string_view key) = 0;
};

// A digits-only box of at most three characters that selects its whole text
// when entered or clicked, and reports Enter and leaving. Leaving is moving on
// to another control of the window: while another window, a popup or the
// menu has the focus the box is not left, and it comes back as it was, a
// half-typed number with its cursor.
//
// Boxes chained by previous/next make one address field, as users know it
// from every other: a dot moves on to the next box, a third digit completes
// the octet and moves on (a dot right after either is the same step, so
// "127." or ".." moves one box), Backspace in an empty box goes back to
// the end of the one before, and a whole address pasted into any box is
// handed to onPaste.
class LNumberBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit LNumberBox(const QString& text, QWidget* parent = nullptr);
    std::function<void()> onEnterKey;  // Return or Enter pressed
    std::function<void()> onExit;      // focus moved on to another control
    // A pasted text; true when it was taken whole (an address).
    std::function<bool(const QString&)> onPaste;
    LNumberBox* previous = nullptr;
    LNumberBox* next = nullptr;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Gives the box the focus: its whole text selected, or the cursor at its end.
    void Enter(bool selectAllText);
    // Entered by a dot or a completed octet: a dot typed next does not move on.
    void EnterByKey();
    void Paste();
    bool justEntered_ = false;
    bool away_ = false;       // the focus is in another window, a popup or the menu
    int selectionEpoch_ = 0;  // a key or a placed cursor since the focus came
};

class TfmNetworkSetup : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kMaxId = 250;  // this window's limit; the main window takes up to 254

    explicit TfmNetworkSetup(LNetworkSetupHost& host, QWidget* parent = nullptr);

    // Fills the address boxes from the main window's address and points the
    // TCP client socket at the boxes' address.
    void ShowIpAddress();
    // The menu handler's preparation before the window is shown: the boxes
    // are open for input only while the device is not online.
    void Prepare(bool online);

    void bnSetClick();
    void bnExitClick();
    void rbManualSettingClick();
    void rbAutoSettingClick();
    void edIdExit();
    void edIdKeyPress();
    void edIpExit(int box);
    void edIpKeyPress(int box);

    // English texts of the window's language keys, for a host without a table.
    static std::string EnglishText(std::string_view key);

    QGroupBox* gbIdSetting;
    QLabel* lbMessage;
    LNumberBox* edId;
    QGroupBox* gbIpSetting;
    std::array<LNumberBox*, 4> edIp;  // edIp1..edIp4, first octet first
    QRadioButton* rbManualSetting;
    QRadioButton* rbAutoSetting;
    QPushButton* bnSet;
    QPushButton* bnExit;

  protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    // Escape is Exit (the ID typed is dropped); Enter belongs to the boxes.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SetBoxesOpen(bool open, bool includeId);
    std::string AddressText() const;  // "%d.%d.%d.%d" of the boxes, each modulo 256
    bool PasteAddress(const QString& text);
    LNetworkSetupHost& host_;
};

extern TfmNetworkSetup* fmNetworkSetup;
