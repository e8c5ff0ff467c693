// The program as main() builds it makes at start only the pages the window
// shows or draws from: the wiring its dialogs bring (the name labels of the
// matrix page) waits for the page it wires, and opening the page brings it.
#include <gtest/gtest.h>

#include <QApplication>

#include "ProgramRig.h"

namespace start_pages_test {

using apptest::ProgramRig;
using apptest::UserClick;

TEST(StartPages, TheProgramStartsWithOnlyThePagesTheGainPageDrawsFrom) {
    // No answer to the discovery probes: nothing connects and refreshes.
    ProgramRig rig(ProgramRig::Medium::Memory, false);
    QApplication::processEvents();
    TfmMain& w = *rig.w;
    EXPECT_FALSE(w.MatrixPageMade());
    for (int c = 0; c < unit::kChannels; ++c)
        EXPECT_EQ(w.ChannelPageMade(c), c == 0 || c == 4) << c;

    UserClick(rig.Widget("rzbMenuMatrix"));
    EXPECT_TRUE(w.MatrixPageMade());
    EXPECT_TRUE(rig.Widget("lbMatrixChNameOut3")->isVisible());
}

}  // namespace start_pages_test
