// Where the window places its controls, measured on the real widgets of a
// shown main window: the band editors and plots of the pages, the rows,
// badges and buttons of the matrix page, the captions that must fit their
// buttons and the BYPASS text of a bypassed channel's plot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "FMain.h"
#include "LMainLayout.h"
#include "LMatrixLines.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPeqChildren.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MouseClick.h"
#include "MyPEQType10.h"
#include "TestPump.h"

namespace f_main_page_geometry_test {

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
        Resize(1125, 727);
    }
    void Resize(int width, int height) {
        w.resize(width, height);
        testsupport::Pump(10ms);
    }
    // Shows a page by its button: a channel's, or "Matrix", "Gain", ...
    void Page(int channel) { Page(QString::fromStdString(ostrel::layout::ChannelSuffix(channel))); }
    void Page(const QString& name) {
        auto* b = w.Find<TRzBmpButton>("rzbMenu" + name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        testsupport::MouseClick(b);
        testsupport::Pump(5ms);
    }
};

// The rectangle of a control in the matrix page's routing box.
QRect InRouting(TfmMain& w, const QString& name) {
    auto* box = w.Find<QWidget>("rzgFftMatrix");
    auto* c = w.Find<QWidget>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    if (!box || !c) return {};
    return QRect(c->mapTo(box, QPoint(0, 0)), c->size());
}

QString Row(int channel) {
    return QString::fromStdString(ostrel::layout::ChannelSuffix(channel));
}

// Where a name box's lines are inked, in its row: the row's pixels that
// change when the two lines are hidden.
QRect NameInk(TfmMain& w, int channel) {
    auto* row = w.Find<QWidget>("plMatrix" + Row(channel));
    std::vector<QWidget*> lines;
    for (const char* name : {"lbMatrixName", "lbMatrixChName"})
        lines.push_back(w.Find<QWidget>(name + Row(channel)));
    const QImage with = row->grab().toImage();
    for (QWidget* l : lines) l->hide();
    const QImage without = row->grab().toImage();
    for (QWidget* l : lines) l->show();
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The matrix page's window sizes: the design size and a maximised one on a
// full-HD screen.
struct Size {
    int width, height;
};
constexpr Size kMatrixSizes[] = {{1125, 727}, {1920, 1050}};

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

TEST(MatrixPage, CrossPointsReadInAToInDAndFitTheirButtons) {
    Shown t;
    t.Page("Matrix");
    for (int n = 1; n <= 8; ++n) {
        for (int i = 0; i < 4; ++i) {
            const QString x(QChar('A' + i));
            auto* b = t.w.Find<TRzBmpButton>(QString("rzb%1MatrixOut%2").arg(x).arg(n));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), "In" + x);
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), CaptionRoom(b));
            auto* box = t.w.Find<QWidget>(QString("cvd%1MatrixOut%2").arg(x).arg(n));
            ASSERT_NE(box, nullptr);
            EXPECT_LE(box->fontMetrics().horizontalAdvance("-60.0dB"), box->width() - 4);
            EXPECT_FALSE(b->geometry().intersects(box->geometry()));
        }
    }
}

// An input row keeps its height; an output row is as high as designed at
// the design size and grows with the window, its name box filling it.
TEST(MatrixPage, RoutingRowsAreAsHighAsDesignedAndTheLinesEndInTheirMiddles) {
    Shown t;
    t.Page("Matrix");
    std::array<std::uint16_t, 8> all{};
    all.fill(0x0F);
    for (const Size& size : kMatrixSizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        t.Resize(size.width, size.height);
        const QRect pb = InRouting(t.w, "pbMatrix");
        // Every route: its ends at the vertical middles of the two rows.
        for (const ostrel::MatrixLine& l : ostrel::MatrixLines(all, t.w.extraHeight, pb.width())) {
            const QRect in = InRouting(t.w, "plMatrix" + Row(l.input));
            const QRect out = InRouting(t.w, "plMatrix" + Row(l.output + 4));
            EXPECT_EQ(in.height(), 35);
            EXPECT_EQ(out.height(), 25 + t.w.extraHeight / 9);
            EXPECT_EQ(InRouting(t.w, "spMatrixName" + Row(l.output + 4)).height(), out.height());
            EXPECT_NEAR(pb.top() + l.y0, in.center().y(), 4) << "input " << l.input;
            EXPECT_NEAR(pb.top() + l.y1, out.center().y(), 4) << "output " << l.output;
            EXPECT_EQ(pb.left() + l.x0, pb.left());
        }
    }
}

// Each row's name box holds two lines, the channel's number above its name;
// their ink keeps clear of the box's border lines (a 1-pixel frame): two
// pixels on the left, one above and below, where an output row leaves its
// box the room of two lines and no more.
TEST(MatrixPage, NameLinesReadClearOfTheirBoxesBorder) {
    Shown t;
    t.Page("Matrix");
    // Tall letters, with and without ascenders, on an input and an output.
    t.w.SetChannelName(1, "Kickdrum");
    t.w.SetChannelName(9, "SUB BASS");
    for (const Size& size : kMatrixSizes) {
        t.Resize(size.width, size.height);
        for (int c = 0; c < 12; ++c) {
            SCOPED_TRACE(testing::Message() << Row(c).toStdString() << " at " << size.width);
            const QRect box = t.w.Find<QWidget>("spMatrixName" + Row(c))->geometry();
            const QRect ink = NameInk(t.w, c);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_GE(ink.left() - box.left(), 1 + 2);
            EXPECT_GE(ink.top() - box.top(), 1 + 1);
            EXPECT_GE(box.bottom() - ink.bottom(), 1 + 1);
        }
    }
}

// An input pair's badge stands between the pair's rows at their left end;
// an output pair's right of the pair's rows, beside the gap between them.
// None lies on a row, and each shows its words whole.
TEST(MatrixPage, InterfaceBadgesStandBesideTheirPairsRowsAndCoverNoRow) {
    Shown t;
    t.Page("Matrix");
    struct Badge {
        const char* panel;
        const char* label;
        int first, second;  // the pair's channels
    };
    const Badge badges[] = {
        {"plAesIn1", "lbSelDigitalIn1", 0, 1},   {"plAesIn2", "lbSelDigitalIn2", 2, 3},
        {"plAesOut1", "lbSelDigitalOut1", 4, 5}, {"plAesOut2", "lbSelDigitalOut2", 6, 7},
        {"plAesOut3", "lbSelDigitalOut3", 8, 9}, {"plAesOut4", "lbSelDigitalOut4", 10, 11}};
    // All six shown at once, as the interface window shows them.
    for (const Badge& b : badges) {
        t.w.Find<QWidget>(b.panel)->show();
        t.w.Find<QWidget>(b.label)->show();
    }
    for (const Size& size : kMatrixSizes) {
        t.Resize(size.width, size.height);
        const QRect routing = t.w.Find<QWidget>("rzgFftMatrix")->contentsRect();
        if (const char* dir = std::getenv("OSTREL_RENDER_DIR"))
            t.w.grab().save(QString("%1/matrix-badges-%2.png").arg(dir).arg(size.width));
        for (const Badge& b : badges) {
            SCOPED_TRACE(testing::Message()
                         << b.panel << " at " << size.width << " x " << size.height);
            const QRect badge = InRouting(t.w, b.panel);
            const QRect first = InRouting(t.w, "plMatrix" + Row(b.first));
            const QRect second = InRouting(t.w, "plMatrix" + Row(b.second));
            if (b.first < 4) {
                // Between the pair's rows, within their width.
                EXPECT_GE(badge.top(), first.bottom() + 1);
                EXPECT_LE(badge.bottom(), second.top() - 1);
                EXPECT_GE(badge.left(), first.left());
                EXPECT_LE(badge.right(), first.right());
            } else {
                // Right of the rows, its middle in the gap between them.
                EXPECT_GT(badge.left(), first.right());
                EXPECT_GE(badge.center().y(), first.bottom());
                EXPECT_LE(badge.center().y(), second.top());
            }
            EXPECT_TRUE(t.w.Find<QWidget>("rzgFftMatrix")->rect().contains(badge));
            EXPECT_LE(badge.right(), routing.right());
            for (int c = 0; c < 12; ++c)
                EXPECT_FALSE(badge.intersects(InRouting(t.w, "plMatrix" + Row(c))))
                    << Row(c).toStdString();
            // Its words whole: on one line, or broken after the slash.
            auto* label = t.w.Find<QLabel>(b.label);
            // Outputs are AES/EBU or analogue; an input pair may be Dante.
            const std::vector<QString> texts = b.first < 4
                                                   ? std::vector<QString>{"AES/EBU", "Dante"}
                                                   : std::vector<QString>{"AES/EBU"};
            for (const QString& text : texts) {
                const QRect need = label->fontMetrics().boundingRect(
                    label->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, text);
                EXPECT_TRUE(label->contentsRect().contains(need)) << text.toStdString();
                const qsizetype slash = text.indexOf('/') + 1;
                for (const QString& part : {text.left(slash), text.mid(slash)})
                    EXPECT_LE(label->fontMetrics().horizontalAdvance(part), label->width())
                        << text.toStdString();
            }
        }
    }
}

// The band editors as the window places them, found by name on the shown
// pages: 582 x 270 on an input (columns of 102, rows of 29), 452 x 270 on an
// output (76, 26), every shown row inside the editor and the editor inside
// its page, clear of the controls beside it.
TEST(ChannelPages, BandEditorsHaveTheirDesignSizeColumnsAndRows) {
    Shown t;
    for (int c = 0; c < 12; ++c) {
        SCOPED_TRACE(c);
        t.Page(c);
        auto* peq = t.w.Control<TMyPEQType10>("peqPeq", c);
        ASSERT_NE(peq, nullptr);
        ASSERT_TRUE(peq->isVisible());
        const bool input = c < 4;
        const int rows = input ? 8 : 9, column = input ? 102 : 76, row = input ? 29 : 26;
        EXPECT_EQ(peq->size(), QSize(input ? 582 : 452, 270));
        EXPECT_EQ(peq->GetChannelNumber(), rows);
        EXPECT_EQ(peq->GainEdit(0)->width(), column);
        EXPECT_EQ(peq->QEdit(0)->x() - peq->FreqEdit(0)->x(), column + 8);
        EXPECT_EQ(peq->FreqEdit(1)->y() - peq->FreqEdit(0)->y(), row);
        EXPECT_EQ(peq->FreqEdit(0)->y(), 22);
        for (int r = 0; r < rows; ++r)
            EXPECT_TRUE(peq->rect().contains(peq->BypassButton(r)->geometry())) << r;
        QWidget* page = peq->parentWidget();
        EXPECT_TRUE(page->rect().contains(peq->geometry()));
        for (auto* other : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == peq || !other->isVisible()) continue;
            EXPECT_FALSE(other->geometry().intersects(peq->geometry()))
                << other->objectName().toStdString();
        }
    }
}

// The response plots where the design places them, at the design size.
TEST(ChannelPages, ResponsePlotsStandWhereDesigned) {
    Shown t;
    struct Plot {
        const char* name;
        QRect at;
    };
    const Plot plots[] = {{"fftDrawInA", {20, 21, 1070, 255}},
                          {"fftDrawInB", {19, 22, 1070, 255}},
                          {"fftDrawInD", {19, 22, 1070, 255}},
                          {"fftDrawOut1", {19, 22, 1070, 255}},
                          {"fftDrawOut8", {19, 22, 1070, 255}},
                          {"fftDrawGainIn", {19, 22, 530, 255}},
                          {"fftDrawGainOut", {550, 22, 530, 255}},
                          // Built 251 high; the layout pass gives it the page's 250.
                          {"fftDrawCompEq", {450, 22, 420, 250}}};
    for (const Plot& p : plots) {
        auto* plot = t.w.Find<QWidget>(p.name);
        ASSERT_NE(plot, nullptr) << p.name;
        EXPECT_EQ(plot->geometry(), p.at) << p.name;
        EXPECT_TRUE(plot->parentWidget()->rect().contains(plot->geometry())) << p.name;
    }
}

}  // namespace f_main_page_geometry_test
