#pragma once
// Band editor with seven filter types (low cut and high cut in place of the
// four slope types) and 0.2 dB gain steps; a typed gain is limited to +-20 dB
// while the spin button reaches +-24 dB. Its Q and gain texts carry the
// locale's decimal separator. No window places it.

#include "MyPEQBase.h"

class TMyPEQAllpass2Steps : public TMyPEQBase {
    Q_OBJECT
  public:
    explicit TMyPEQAllpass2Steps(QWidget* parent = nullptr);
};
