// A delay reads the same on every path that writes it: the read from the
// device, the unit buttons, a typed value. 3.0625 ms lies
// exactly between two thousandths, where two ways of rounding part.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "LUnitRecords.h"
#include "ProgramActions.h"
#include "ProgramRig.h"

namespace delay_text_test {

using apptest::ProgramRig;
using apptest::TypeInto;
using apptest::UserClick;

namespace {

constexpr int kOut3 = 6;
constexpr std::uint16_t kSamples = 294;  // 3.0625 ms at 96 kHz

}  // namespace

TEST(DelayShown, OneRoundingOnEveryPath) {
    ProgramRig rig;
    rig.Device([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(kOut3) + unit::kOutDelay, kSamples);
    });
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    TfmMain& w = *rig.w;
    ASSERT_EQ(w.unitControl->GetDelay(kOut3), kSamples);
    UserClick(rig.Widget("rzbMenuDelay"));
    auto* box = w.Control<QLineEdit>("cvdDelay", kOut3);
    auto* time = w.Control<QLabel>("lbFftDelayTime", kOut3);
    ASSERT_TRUE(box && time);
    // Each path, then the texts of the box and the label beside the marker.
    const auto shown = [&](const char* path, const char* text) {
        SCOPED_TRACE(path);
        EXPECT_EQ(box->text().toStdString(), text);
        EXPECT_EQ(time->text().toStdString(), text);
    };
    shown("first display", "3.062ms");
    UserClick(rig.Widget("rzbUnit1"));
    shown("the m button", "1.052m");
    UserClick(rig.Widget("rzbUnit0"));
    shown("the ms button", "3.062ms");
    TypeInto(box, "1");
    TypeInto(box, "3.0625");
    ASSERT_EQ(w.unitControl->GetDelay(kOut3), kSamples);
    shown("a typed value", "3.062ms");
}

}  // namespace delay_text_test
