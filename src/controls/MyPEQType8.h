#pragma once
// Band editor with nine filter types (no band pass, no band stop); otherwise
// the eleven-type editor. No window places it.

#include "MyPEQBase.h"

class TMyPEQType8 : public TMyPEQBase {
    Q_OBJECT
  public:
    explicit TMyPEQType8(QWidget* parent = nullptr);
};
