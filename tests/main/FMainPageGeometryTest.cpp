// Where the window places its controls, measured on the real widgets of a
// shown main window: the band editors and plots of the pages, the rows,
// badges and buttons of the matrix page, the captions that must fit their
// buttons and the BYPASS text of a bypassed channel's plot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QStyleOptionButton>
#include <string>

#include "FMain.h"
#include "LMainLayout.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MouseClick.h"
#include "TestPump.h"

namespace {

using namespace std::chrono_literals;

// The room a push button leaves its caption: its contents rectangle as the
// style (and its style sheet's padding and border) lays it out.
int CaptionRoom(QPushButton* b) {
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    return b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
}

struct Shown {
    TfmMain w;
    Shown() {
        w.show();
        w.resize(1125, 727);
        testsupport::Pump(10ms);
    }
    void Page(int channel) {
        auto* b = w.Control<TRzBmpButton>("rzbMenu", channel);
        ASSERT_NE(b, nullptr);
        b->click();
        testsupport::Pump(5ms);
    }
};

}  // namespace

TEST(PageCaptions, ShowAllEqFitsItsButtonOnEveryChannelPageInBothLanguages) {
    Shown t;
    for (const char* language : {"English", "ChineseSimplified"}) {
        t.w.MenuItem(language)->trigger();
        for (int c = 0; c < 12; ++c) {
            SCOPED_TRACE(testing::Message() << language << " channel " << c);
            t.Page(c);
            auto* b = t.w.Control<TRzBmpButton>("vrbEqShowAll", c);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->isVisible());
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), CaptionRoom(b))
                << b->text().toStdString();
        }
    }
}

TEST(BypassText, StartsAtAThirdAcrossAndAQuarterDownOfThePlotControl) {
    using ostrel::layout::BypassTextOrigin;
    using ostrel::layout::Point;
    EXPECT_EQ(BypassTextOrigin(1070, 255), (Point{356, 63}));
    EXPECT_EQ(BypassTextOrigin(1865, 579), (Point{621, 144}));
    EXPECT_EQ(BypassTextOrigin(2, 3), (Point{0, 0}));
}

TEST(BypassText, TheRefreshAndTheButtonPlaceItFromThePlotControlsSize) {
    Shown t;
    // Output 2 bypassed in an image from the device, shown by the refresh;
    // input C bypassed by its button, at the design size and a larger one.
    t.w.unitControl->SetWord(unit::kOutputEqBypass, 0x02);
    t.w.UpdateAllFromModel(*t.w.unitControl);
    auto* out2 = t.w.Control<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 5);
    ASSERT_NE(out2, nullptr);
    EXPECT_EQ(out2->FreeTextShown(), "BYPASS");
    EXPECT_EQ(out2->FreeTextAt(), QPoint(out2->width() / 3, out2->height() / 4));
    EXPECT_NE(out2->FreeTextAt().x(), out2->GetPlotWidth() / 3);  // not the plot area's

    t.w.resize(1600, 900);
    testsupport::Pump(10ms);
    t.Page(2);
    auto* inC = t.w.Control<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 2);
    testsupport::MouseClick(t.w.Control<TRzBmpButton>("vrbEqBypass", 2));
    EXPECT_EQ(inC->FreeTextShown(), "BYPASS");
    EXPECT_EQ(inC->FreeTextAt(), QPoint(inC->width() / 3, inC->height() / 4));
    EXPECT_EQ(inC->width(), 1070 + 1600 - 1125);
    testsupport::MouseClick(t.w.Control<TRzBmpButton>("vrbEqBypass", 2));
    EXPECT_EQ(inC->FreeTextShown(), "");
}
