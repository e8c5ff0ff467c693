#pragma once
// The store list: user presets U01..U30 (rows 0..29) with their names.

#include "LPresetList.h"

class TfmStorePreset : public LPresetList {
  public:
    TfmStorePreset() : LPresetList(false, "fmStorePreset") {}
};

extern TfmStorePreset* fmStorePreset;
