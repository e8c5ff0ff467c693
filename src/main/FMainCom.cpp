// The main window's side of the serial link and the traffic windows.
#include "FHidData.h"
#include "FMain.h"
#include "FMemo.h"
#include "LComm.h"
#include "LSerialCommPort.h"
#include "LTrafficLog.h"

TfmMain::SerialSide::SerialSide(TfmMain& main)
    : port(std::make_unique<LSerialCommPort>([&main] { return main.comPortName; })) {
    if (main.commPort == nullptr) main.commPort = port.get();
}

// The links are released (their workers joined) by the main window's
// destructor body, before this member goes.
TfmMain::SerialSide::~SerialSide() = default;

void TfmMain::LogComWrite(const BSTM& bytes) {
    if (comLink() != nullptr && trafficLog != nullptr) trafficLog->LogLine("COM W ", bytes);
}

void TfmMain::LogComRead(const BSTM& bytes) {
    if (comLink() != nullptr && trafficLog != nullptr) trafficLog->LogLine("COM R ", bytes);
}

void TfmMain::LogDroppedFrame(const BSTM& bytes) {
    if (trafficLog != nullptr) trafficLog->LogLine("DROP ", bytes);
}

void TfmMain::CreateTrafficWindows() {
    if (fmHidData == nullptr) fmHidData = new TfmHidData(this);
    if (fmMemo == nullptr) fmMemo = new TfmMemo(this);
    trafficLog = fmHidData;
}

void TfmMain::HidDataClick() {
    if (fmHidData == nullptr) CreateTrafficWindows();
    fmHidData->ShowOver(this);
}

void TfmMain::MemoShowClick() {
    if (fmMemo == nullptr) CreateTrafficWindows();
    fmMemo->show();
    fmMemo->raise();
}
