#pragma once
// Creation of the source selection, interface selection and test signal
// windows and the two copies of the control code reference (program start,
// after the main window), their menu items, and the main window's refresh of
// the interface and test signal windows.

namespace ostrel {

// Creates fmSourceSelect, fmInOutSelect, fmTest, fmRs232Cmd and
// fmRs232CmdEnglish (each once) and connects the SourceSelect, InOutSelect,
// TestTone and Rs232Code menu items of fmMain.
void CreateSignalDialogs();
void DestroySignalDialogs();

}  // namespace ostrel
