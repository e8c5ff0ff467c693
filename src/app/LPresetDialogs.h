#pragma once
// Creation of the device preset dialogs (store list, recall list, name
// dialog) and the channel name dialog at program start (the list of all
// channel names when first shown), and their removal at the end. The main
// window gets its preset lists and the preset dialogs through them; the
// factory confirmation stays fmFactory.

namespace ostrel {

// Needs fmMain (when there is one) and fmFactory to exist already.
void CreatePresetDialogs();
void DestroyPresetDialogs();

}  // namespace ostrel
