#pragma once
// The main window as the dialogs' host (LDialogHost).

namespace ostrel {

// Makes the main window the dialogs' host. The host follows fmMain: without a
// main window the texts are English and the actions do nothing.
void SetMainAsDialogHost();

}  // namespace ostrel
