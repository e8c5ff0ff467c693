// The FIR tap budget and the coefficient senders of the main window.
#include "FMain.h"
#include "LFirBudget.h"
#include "LFirPackets.h"

bool TfmMain::ReserveFirTaps(int delta) {
    if (ostrel::FirBudgetRefuses(firTapsInUse, delta)) {
        if (information) information->ShowInformation(ostrel::sid::InfoErrorFirTaps);
        return true;
    }
    firTapsInUse += delta;
    return false;
}

void TfmMain::SendFirCoefficients(int channel, int count) {
    ostrel::SendFirCoefficients(*this, channel, count);
}
