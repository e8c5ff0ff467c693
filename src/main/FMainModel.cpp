// What the parameter model needs of the main window: the curve pending bits.
#include "FMain.h"

int TfmMain::SetCurvePending(int channel) {
    return curvePending.SetCurvePending(channel);
}
