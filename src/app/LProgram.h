#pragma once
// The program's windows and how they are wired together: the main window
// first, then every dialog, each once, living until the program ends. The
// editor's main() and the whole-window tests build the same program here.

class TfmMain;

namespace ostrel {

// Creates fmMain and the dialogs and hands the dialogs to the main window.
// The main window is not shown.
TfmMain* CreateProgramWindows();
// Removes the dialogs, then the main window.
void DestroyProgramWindows();

}  // namespace ostrel
