#pragma once
// The band editor under each channel's response plot: eleven filter types,
// 0.1 dB gain steps. The main window reads the edited row with GetNowIndex and
// sets the language texts with SetEqTypeString / SetBypassString.

#include "MyPEQBase.h"

class TMyPEQType10 : public TMyPEQBase {
    Q_OBJECT
  public:
    explicit TMyPEQType10(QWidget* parent = nullptr, int rows = ostrel::kPeqMaxRows);
    using TMyPEQBase::GetNowIndex;
    using TMyPEQBase::SetBypassString;
    using TMyPEQBase::SetEqTypeString;
};
