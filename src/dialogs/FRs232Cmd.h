#pragma once
// The control code reference with Chinese captions, shown by the Help menu's
// RS232 code item in every language but English.

#include "LRs232CodeForm.h"

class TfmRs232Cmd : public LRs232CodeForm {
    Q_OBJECT
  public:
    explicit TfmRs232Cmd(QWidget* parent = nullptr)
        : LRs232CodeForm(ostrel::rs232::Language::Chinese, "fmRs232Cmd", parent) {}
};

extern TfmRs232Cmd* fmRs232Cmd;
