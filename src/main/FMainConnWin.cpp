// The connect window's side of the main window: what the window asks of the
// main window (connect routines, devices, texts, menus), and the window as the
// connect sequences see it.
#include <QAction>
#include <QLabel>
#include <QProgressBar>

#include "FMain.h"
#include "FNetWorkScan.h"
#include "SerialPortList.h"

namespace {

// A child object of the main window: it lives as long as the main window and
// takes the connect window (which has no owner window) with it.
class ConnectWindowSide : public QObject, public LNetworkScanHost, public ostrel::LConnectWindow {
  public:
    explicit ConnectWindowSide(TfmMain& main)
        : QObject(&main), main_(main), window_(new TfmNetwork(*this)) {}
    ~ConnectWindowSide() override {
        if (fmNetwork == window_) fmNetwork = nullptr;
        delete window_;
    }
    TfmNetwork* Window() const { return window_; }

    // LNetworkScanHost
    bool HasUsbDevice() const override { return main_.HasUsbDevice(); }
    bool HasNetAddress() const override { return main_.HasNetAddress(); }
    void ActivateClientSocket() override { main_.ActivateClientSocket(); }
    void SendDiscovery() override { main_.SendDiscovery(); }
    void ConnectUsb() override { main_.ConnectUsb(); }
    void ConnectNet() override { main_.ConnectNet(); }
    void ConnectCom() override { main_.ConnectCom(); }
    void Disconnect() override { main_.Disconnect(); }
    void SetComPortName(const std::string& name) override { main_.SetComPortName(name); }
    std::vector<std::string> SerialPorts() const override {
        return main_.listSerialPorts ? main_.listSerialPorts() : platform::ListSerialPorts();
    }
    QString LangString(std::string_view key) const override { return main_.GetLangString(key); }
    void EnableLinkButton() override {
        if (main_.face) {
            // Offline: the caption says so, whatever the scan's start wrote.
            main_.face->SetLinkButton(false, false, true);
            main_.face->SetConnectCaption(false);
        }
        if (QAction* item = main_.MenuItem("Connected")) item->setEnabled(true);
    }
    void OpenNetworkSetup() override {
        if (QAction* item = main_.MenuItem("NetworkSetup"))
            item->trigger();
        else
            main_.NetworkSetupClick();
    }
    void CloseProgress() override {
        if (main_.progress) main_.progress->Close();
    }
    std::uint64_t AnswersHeard() const override { return main_.links.AnswersHeard(); }

    // LConnectWindow
    void ContinueScan(std::uint8_t mode) override { window_->ContinueScan(mode); }
    void LinkBroken() override { window_->LinkBroken(); }
    bool IsDeviceFound() const override { return window_->IsDeviceFound(); }
    bool IsVisible() const override { return window_->isVisible(); }
    void Hide() override { window_->hide(); }
    void ResetProgress() override { window_->pbScan->setValue(0); }
    void StartScan() override { window_->btnOKClick(); }
    void ShowModal() override { window_->ShowModal(); }

  private:
    TfmMain& main_;
    TfmNetwork* window_;
};

}  // namespace

TfmNetwork* TfmMain::CreateConnectWindow() {
    auto* side = new ConnectWindowSide(*this);
    TfmNetwork* window = side->Window();
    fmNetwork = window;
    connectWindow = side;
    // While the TCP client connects, its progress shows in the scan label.
    showScanText = [window](const QString& text) { window->lblScan->setText(text); };
    return window;
}

bool TfmMain::HasUsbDevice() const {
    return hid.Device() != nullptr;
}

bool TfmMain::HasNetAddress() const {
    return ipAddress != std::array<std::uint8_t, 4>{0, 0, 0, 0};
}
