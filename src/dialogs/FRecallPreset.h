#pragma once
// The recall list: the factory preset F00 (row 0), then U01..U30 (rows 1..30).

#include "LPresetList.h"

class TfmRecallPreset : public LPresetList {
  public:
    TfmRecallPreset() : LPresetList(true, "fmRecallPreset") {}
};

extern TfmRecallPreset* fmRecallPreset;
