#pragma once
// Creation of the source selection, interface selection and test signal
// windows (program start, after the main window) and the two copies of the
// control code reference (when first shown), their menu items, and the main window's refresh of
// the interface and test signal windows.

namespace ostrel {

// Creates fmSourceSelect, fmInOutSelect and fmTest (each once) and connects
// the SourceSelect, InOutSelect, TestTone and Rs232Code menu items of fmMain.
// The two copies of the code reference, fmRs232Cmd and fmRs232CmdEnglish,
// are made when the Rs232Code item first shows each.
void CreateSignalDialogs();
void DestroySignalDialogs();

}  // namespace ostrel
