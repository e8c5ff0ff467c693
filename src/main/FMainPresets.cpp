// The preset buttons and the factory default menu item; the sequences
// (src/sequences) store, recall and restore.
#include "FMain.h"

void TfmMain::FactoryDefaultClick() {
    if (!IsConnected()) {
        ShowInfo(ostrel::sid::InfoConFirst);
        return;
    }
    if (presetDialogs && presetDialogs->ConfirmFactoryDefault()) StartFactoryDefault();
}

// The preset buttons do not check the connection: offline the name dialog's
// call changes nothing.
void TfmMain::bStoreClick() {
    if (presetDialogs) presetDialogs->ShowStorePresets("Store Preset");
}

void TfmMain::bRecallClick() {
    if (presetDialogs) presetDialogs->ShowRecallPresets("Recall Preset");
}
