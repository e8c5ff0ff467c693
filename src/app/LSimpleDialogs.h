#pragma once
// Creation of the five simple dialogs at program start, after the main
// window, and their removal at the end. Each lives until the program ends.

namespace ostrel {

// Creates fmExit, fmInformation, fmProcess, fmFactory and fmAbout (no owner
// window) and hands the information box and the progress window to fmMain.
void CreateSimpleDialogs();
void DestroySimpleDialogs();

}  // namespace ostrel
