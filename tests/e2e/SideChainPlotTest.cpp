// The compressor's side-chain filter plot shows input A's filter from the
// start (offline as in demo mode) and follows each read from the device,
// without a compressor control being touched.
#include <gtest/gtest.h>

#include "E2eRig.h"
#include "LDynamicsCurves.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPlot.h"
#include "LUnitControl.h"
#include "LUnitRecords.h"

namespace side_chain_plot_test {

using e2e::RefreshingFace;
using e2e::Rig;

namespace {

constexpr int kSideChainPlot = 14;

// Input A's side-chain filter as the model holds it, computed apart.
std::vector<double> ModelFilter(TfmMain& w) {
    const COMP_PARAM k = w.unitControl->GetCompParam(0);
    ostrel::Plot reference(nullptr);
    ostrel::SetSideChainSection(reference, k.scType, k.scFreq);
    return {reference.sections[0].resp.begin(), reference.sections[0].resp.end()};
}

void ExpectShowsTheModel(TfmMain& w, const char* when) {
    // The plot is the compressor page's: a look at it makes the page.
    ASSERT_NE(w.Find<QWidget>("fftDrawCompEq"), nullptr) << when;
    ostrel::Plot& plot = *w.plots[kSideChainPlot];
    int points = 0;
    EXPECT_TRUE(
        static_cast<ostrel::LMyFFTDrawHpLp6dB*>(plot.plotControl)->GetPlotNumPoints(points, 0))
        << when;
    EXPECT_GT(points, 0) << when;
    const auto& resp = plot.sections[0].resp;
    EXPECT_EQ(std::vector<double>(resp.begin(), resp.end()), ModelFilter(w)) << when;
}

}  // namespace

TEST(SideChainPlot, ShowsInputAFromTheStartAndAfterARead) {
    Rig rig;
    ExpectShowsTheModel(rig.w, "at start");

    // The device holds a band-pass of Q 5 at 2 kHz on input A.
    rig.Device([](devsim::DeviceSim& d) {
        const std::size_t at = LUnitControl::FieldOffset(0, unit::kInComp, unit::kOutLimit);
        d.image[at + 10] = 200;  // frequency index, low byte first
        d.image[at + 11] = 0;
        d.image[at + 13] = 8;  // " 5.0  "
    });
    RefreshingFace face(rig.w);
    rig.w.face = &face;
    const int refreshes = face.refreshes;
    rig.w.ConnectNet();
    ASSERT_TRUE(e2e::AwaitRefresh(rig, face, refreshes));
    ASSERT_EQ(rig.w.unitControl->GetCompParam(0).scType, 8);
    ExpectShowsTheModel(rig.w, "after the read");
    EXPECT_EQ(rig.w.plots[kSideChainPlot]->sections[0].code, 6);
}

}  // namespace side_chain_plot_test
