// The link button and the window's side of a connection's end: the
// sequences (src/sequences) run the connect, the read and the rest.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <charconv>

#include "FMain.h"
#include "SerialPortList.h"

int TfmMain::ComPortNumber(const std::string& name) {
    // A device path from the system's port list (/dev/ttyUSB0): the number it
    // ends in, counted from 1.
    if (!name.empty() && name.front() == '/') return platform::SerialPortNumber(name);
    // "COM3".."COM98"; a longer name carries the number in characters 8 and 9.
    std::string_view digits;
    if (name.size() <= 5)
        digits = name.size() > 3 ? std::string_view(name).substr(3) : std::string_view();
    else
        digits = std::string_view(name).substr(7, 2);
    int port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return port;
}

void TfmMain::rzbMenuLinkClick() {
    if (face) face->SetLinkButton(IsOnline(), false, false);
    if (!IsOnline()) {
        if (face) face->SetConnectCaption(true);
        if (connectWindow) {
            connectWindow->StartScan();
            connectWindow->ShowModal();
        }
        return;
    }
    sequences->EndConnection();
    if (face) face->SetConnectCaption(false);
}

void TfmMain::EndLinkForExit() {
    if (face) face->StopLevelPoll();
    links.EndLink(ostrel::WaitingFrames::Send, [](const std::function<bool()>& done,
                                                  std::chrono::steady_clock::time_point until) {
        // The limit's timer wakes the wait when no event comes.
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(
            std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(
                                                       until - std::chrono::steady_clock::now())));
        while (!done() && limit.isActive())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
    });
}
