#pragma once
// Creation of the interface selection and test signal windows (program
// start, after the main window), the source selection and the two copies of
// the control code reference (when first shown), their menu items, and the
// main window's refresh of the interface and test signal windows.

namespace ostrel {

// Creates fmInOutSelect and fmTest (each once) and connects the
// SourceSelect, InOutSelect, TestTone and Rs232Code menu items of fmMain.
// fmSourceSelect is made when the SourceSelect item first shows it, the two
// copies of the code reference, fmRs232Cmd and fmRs232CmdEnglish, when the
// Rs232Code item first shows each.
void CreateSignalDialogs();
void DestroySignalDialogs();

}  // namespace ostrel
