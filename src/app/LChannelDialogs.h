#pragma once
// Creation of the channel copy window and the equaliser reset confirmation at
// program start (after the main window), and their removal at the end.

namespace ostrel {

// Creates fmCopy and gives the main window's Copy menu item to it (modal).
void CreateCopyDialog();
void DestroyCopyDialog();
// Creates fmPeqRst and makes it the main window's reset confirmation.
void CreatePeqResetDialog();
void DestroyPeqResetDialog();

}  // namespace ostrel
