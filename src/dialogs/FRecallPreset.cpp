/*
 * Only the global pointer; the list's behaviour is in LPresetList.
 */
#include "FRecallPreset.h"

// Starts as nullptr; nothing here assigns it.
TfmRecallPreset* fmRecallPreset = nullptr;
