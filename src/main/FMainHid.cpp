// The USB HID medium of the main window.
#include "FMain.h"

// Runs on the USB link's worker. The HID device is not wired yet: the bytes
// go nowhere, and the link's silence rule reports it.
void TfmMain::WriteHid(const std::uint8_t* /*bytes*/, std::size_t /*count*/) {}
