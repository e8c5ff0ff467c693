#pragma once
// Creation of the link selection window for a main window: the window goes
// with the main window, which shows it from its Link menu item and presses
// its grid in every whole refresh.

class TfmLinkSel;
class TfmMain;

namespace ostrel {

// Creates the window once per main window and hands it over; the first
// window made becomes fmLinkSel.
TfmLinkSel* CreateLinkSelDialog(TfmMain& main);

}  // namespace ostrel
