#pragma once
// Creation of the channel copy window and the equaliser reset confirmation at
// program start (after the main window), and their removal at the end.

namespace ostrel {

// Creates fmCopy (the main window's Copy menu item opens it, modal).
void CreateCopyDialog();
void DestroyCopyDialog();
// Creates fmPeqRst and makes it the main window's reset confirmation.
void CreatePeqResetDialog();
void DestroyPeqResetDialog();
// Makes fmPeqImport the main window's import report, created when an
// import first shows it.
void CreatePeqImportDialog();
void DestroyPeqImportDialog();

}  // namespace ostrel
