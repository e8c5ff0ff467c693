// Renders the band editors and meters to PNG files for a look by eye. Runs
// only when OSTREL_RENDER_DIR names a directory.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <cstdlib>

#include "LColor.h"
#include "LProgressBar.h"
#include "MyPEQAllpass2Steps.h"
#include "MyPEQType10.h"
#include "MyPEQType8.h"

namespace peq_render_test {

namespace {

// Applies one fixed setup to any editor type with these setters: a 13-pixel font, the given size,
// row count and title/spin visibility, fixed colours, a repaint, one set of band values per row
// and row 2 selected. Every image therefore starts from the same state.
template <class Box>
void Prepare(Box* box, int width, int height, int rows, bool titles, bool spins) {
    QFont font = box->font();
    font.setPixelSize(13);
    box->setFont(font);
    box->resize(width, height);
    box->SetChannelNumber(rows);
    box->SetTitleVisable(titles);
    box->SetUpdownVisable(spins);
    box->SetLabelColor(Qt::black);
    box->SetEditBackColor(Qt::white);
    box->SetBypassBackColor(ToQColor(0xC0C0C0));
    box->RePaint();
    box->SetOnChange([](QObject*) {});
    // Each index maps to 1000 * 2^((index - 170) / 30) Hz, so 31 gives about 40 Hz and 285 about
    // 14.3 kHz. The table has nine entries, so rows must not exceed nine. The other arguments vary
    // per row (35 + r, and r - 4 runs from -4 to +4), and only row 4 passes true.
    const int freqIndexes[] = {31, 63, 95, 127, 158, 190, 222, 253, 285};
    for (int r = 0; r < rows; ++r)
        box->SetEqParamValue(r, 1000.0 * std::pow(2.0, (freqIndexes[r] - 170) / 30.0), 35 + r,
                             r - 4.0, r % 7, r == 4);
    box->SetNowIndex(2);
}

// The widget is shown and pending events are processed before grab(), so it has been laid out and
// painted. Callers must already have checked OSTREL_RENDER_DIR, and Qt takes the PNG format from
// the file suffix.
void Save(QWidget* widget, const char* name) {
    widget->show();
    QApplication::processEvents();
    const QString path = QString::fromLocal8Bit(std::getenv("OSTREL_RENDER_DIR")) + "/" + name;
    ASSERT_TRUE(widget->grab().save(path));
}

}  // namespace

TEST(Render, EditorsAndMeters) {
    if (std::getenv("OSTREL_RENDER_DIR") == nullptr) GTEST_SKIP() << "OSTREL_RENDER_DIR not set";
    {
        TMyPEQType10 box;
        Prepare(&box, 582, 270, 8, false, false);
        Save(&box, "peq_type10_input.png");
    }
    {
        TMyPEQType10 box;
        Prepare(&box, 452, 270, 9, false, false);
        Save(&box, "peq_type10_output.png");
    }
    {
        TMyPEQType8 box;
        Prepare(&box, 582, 300, 8, true, true);
        Save(&box, "peq_type8_titles_spins.png");
    }
    {
        TMyPEQAllpass2Steps box;
        Prepare(&box, 582, 270, 8, false, true);
        Save(&box, "peq_allpass2steps.png");
    }
    {
        // Seven meters stand in a row at x = 8 + i * 22. Any meter whose zone has firstNum 0 is
        // shrunk to 14 by 20.
        QWidget panel;
        panel.resize(170, 150);
        const LMeterZones zones[] = {ostrel::kChannelLevelMeter, ostrel::kChannelLevelMeter,
                                     ostrel::kChannelLevelMeter, ostrel::kGateLevelMeter,
                                     ostrel::kGateLevelMeter,    ostrel::kLimitIndicator,
                                     ostrel::kLimitIndicator};
        const int positions[] = {0, 3, 8, 4, 9, 0, 1};
        for (int i = 0; i < 7; ++i) {
            auto* meter = new LProgressBar(&panel);
            meter->move(8 + i * 22, 8);
            meter->Configure(zones[i]);
            if (zones[i].firstNum == 0) meter->resize(14, 20);
            meter->SetPosition(positions[i]);
        }
        Save(&panel, "meters.png");
    }
}

}  // namespace peq_render_test
