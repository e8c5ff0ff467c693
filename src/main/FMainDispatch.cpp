// The reply dispatcher: every frame the device sends comes in here.
#include "FMain.h"

void TfmMain::OnFrameReceived(const BSTM& /*frame*/, std::uint32_t /*elapsedMs*/) {}

void TfmMain::HandleLinkError(int /*code*/) {}
