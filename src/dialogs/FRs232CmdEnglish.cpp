/*
 * Only the global pointer; the form is built by LRs232CodeForm.
 */
#include "FRs232CmdEnglish.h"

// Starts as nullptr; nothing here assigns it.
TfmRs232CmdEnglish* fmRs232CmdEnglish = nullptr;
