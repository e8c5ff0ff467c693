#include "LDialogHost.h"

namespace ostrel {

LDialogHost* dialogHost = nullptr;

}  // namespace ostrel
