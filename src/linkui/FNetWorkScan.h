#pragma once
// The connect window: finds the processor by trying one candidate link after
// another - the attached USB device, else the network address, then every
// serial port the system lists, in ascending port number. Each attempt runs
// through the main window's connect routine of its kind and gets a time
// budget; the main window reports the outcome through ContinueScan. The
// window also offers a rescan, the demo mode (stay offline) and the network
// settings, and it shows "Link Broken" when a connection was lost.

#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "LSilenceBudget.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// What the window needs of the main window.
class LNetworkScanHost {
  public:
    virtual ~LNetworkScanHost() = default;
    // The main window holds the HID device with the processor's vendor and product IDs.
    virtual bool HasUsbDevice() const = 0;
    // The device's network address is not 0.0.0.0.
    virtual bool HasNetAddress() const = 0;
    virtual void ActivateClientSocket() = 0;
    virtual void SendDiscovery() = 0;
    // The connect routines; each reports its outcome through ContinueScan or LinkBroken.
    virtual void ConnectUsb() = 0;
    virtual void ConnectNet() = 0;
    virtual void ConnectCom() = 0;
    // Drops the link of the attempt that ended.
    virtual void Disconnect() = 0;
    // The serial port the next ConnectCom opens.
    virtual void SetComPortName(const std::string& name) = 0;
    // The serial ports the system lists, read afresh at each scan.
    virtual std::vector<std::string> SerialPorts() const = 0;
    virtual QString LangString(std::string_view key) const = 0;
    // Demo mode: the main window's link button and its Connect menu item enabled.
    virtual void EnableLinkButton() = 0;
    // Opens the network settings window over this one.
    virtual void OpenNetworkSetup() = 0;
    // Closes the progress window when it is shown.
    virtual void CloseProgress() = 0;
    // The link's count of answers (LLink::AnswersHeard): an attempt's
    // budget counts only the device's silence.
    virtual std::uint64_t AnswersHeard() const { return 0; }
};

class TfmNetwork : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kStepMs = 100;
    static constexpr int kUsbNetBudgetMs = 6000;
    static constexpr int kSerialBudgetMs = 10000;

    explicit TfmNetwork(LNetworkScanHost& host, QWidget* parent = nullptr);

    // Called by the main window. Mode 0 moves on to the next candidate; mode 1
    // (the device answered the identify request) makes the next tick close the window.
    void ContinueScan(std::uint8_t mode);
    // Shows "Link Broken" a step later and closes the progress window.
    void LinkBroken();
    bool IsDeviceFound() const { return scanMode != 0; }
    // The budget of the attempt under way (or of the last one).
    int AttemptBudgetMs() const { return static_cast<int>(budget_.Budget().count()); }
    // Shows the window modally unless it already shows; returns when it closes.
    void ShowModal();

    // Handlers.
    void FormShow();
    void btnOKClick();
    void btnExitClick();
    void btnIdClick();
    void tmConnectTimer();
    void tmBudgetLookTimer();
    void tmRunUsbConnectTimer();
    void tmRunNetConnectTimer();
    void tmRunComConnectTimer();
    void tmLinkBrokenTimer();

    void Rescan();
    void StartScan();
    // Number of candidates: the serial ports plus the USB or network candidate.
    int Candidates() const;

    // ShowModal was asked while the window's earlier modal run had not yet
    // returned (a window opened over it, such as the read's progress, still
    // runs): the window opens again once that run has.
    bool inModalRun = false;
    bool reopenAfterRun = false;
    int scanMode = 0;         // 0 scanning; 1 the device answered the identify request
    int scanIndex = 0;        // candidate being tried, from 1
    int extraCandidates = 0;  // 1 when a USB or network candidate precedes the serial ports

    // Time budgets of an attempt; tests shorten them. Each counts as the
    // link counts its time-outs (LSilenceBudget): tmBudgetLook looks at the
    // budget every LSilenceBudget::kLook and ends the attempt once it is spent.
    int usbNetBudgetMs = kUsbNetBudgetMs;
    int serialBudgetMs = kSerialBudgetMs;

    QLabel* lblScan = nullptr;
    QLabel* lblDeviceID = nullptr;
    QProgressBar* pbScan = nullptr;
    QComboBox* cbCOM = nullptr;  // the sorted serial port names, not visible
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnId = nullptr;
    QTimer tmConnect;
    QTimer tmBudgetLook;
    QTimer tmRunUsbConnect;
    QTimer tmRunNetConnect;
    QTimer tmRunComConnect;
    QTimer tmLinkBroken;

    // English texts of the window's language keys, for a host without a table.
    static QString EnglishText(std::string_view key);

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The way out without a device: the scan stopped, an attempt under way
    // dropped, the link button back.
    void LeaveOffline();
    void SetButtonsEnabled(bool enabled);
    void ShowCounter();
    void ShowNoDevice();
    void StopScanTimers();
    // Starts an attempt's budget of `ms` and its looks.
    void StartBudget(int ms);
    // One look at the budget; true when it is spent.
    bool BudgetSpent();
    QString PortText(const QString& port) const;

    LNetworkScanHost& host_;
    ostrel::LSilenceBudget budget_;
};

extern TfmNetwork* fmNetwork;
