/*
 * Only the global pointer; the list's behaviour is in LPresetList.
 */
#include "FStorePreset.h"

// Starts as nullptr; nothing here assigns it.
TfmStorePreset* fmStorePreset = nullptr;
