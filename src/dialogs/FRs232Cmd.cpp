/*
 * Only the global pointer; the form is built by LRs232CodeForm.
 */
#include "FRs232Cmd.h"

// Starts as nullptr; nothing here assigns it.
TfmRs232Cmd* fmRs232Cmd = nullptr;
