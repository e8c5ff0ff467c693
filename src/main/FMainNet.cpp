// The network medium of the main window.
#include "FMain.h"

// Runs on the network link's worker. The TCP client and the UDP copy are not
// wired yet: the bytes go nowhere, and the link's silence rule reports it.
void TfmMain::WriteNet(const std::uint8_t* /*bytes*/, std::size_t /*count*/) {}

// The TCP client to the device's address; nothing to open yet.
void TfmMain::ActivateClientSocket() {}
void TfmMain::DeactivateClientSocket() {}
