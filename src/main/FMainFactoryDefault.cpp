// Stand-in for the factory-default sequence until the preset sequences of the
// main window define it; their definition takes precedence over this one.
#include "FMain.h"

__attribute__((weak)) void TfmMain::StartFactoryDefault() {}
