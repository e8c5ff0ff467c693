#pragma once
// The control code reference with English captions, shown by the Help menu's
// RS232 code item while the language is English.

#include "LRs232CodeForm.h"

class TfmRs232CmdEnglish : public LRs232CodeForm {
    Q_OBJECT
  public:
    explicit TfmRs232CmdEnglish(QWidget* parent = nullptr)
        : LRs232CodeForm(ostrel::rs232::Language::English, "fmRs232CmdEnglish", parent) {}
};

extern TfmRs232CmdEnglish* fmRs232CmdEnglish;
