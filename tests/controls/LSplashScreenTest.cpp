// The splash screen: what it shows, its bar, and that it goes by itself once
// the main window is up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <cstdlib>

#include "LSplashScreen.h"

namespace l_splash_screen_test {

TEST(SplashScreen, ShowsNameVersionLoadingAndABarThenClosesOnceTheWindowIsUp) {
    LSplashScreen splash;
    EXPECT_EQ(splash.objectName(), "asScreen");
    EXPECT_EQ(splash.NameText(), "Ostrel FIR DSP Processor Editor");
    EXPECT_EQ(splash.VersionText(), "V1.0");
    EXPECT_EQ(splash.LoadingText(), "Loading Program....");
    // The name stops short of the version beside it.
    EXPECT_LT(35 + QFontMetrics(splash.NameFont()).horizontalAdvance(splash.NameText()),
              LSplashScreen::kVersionLeft);
    splash.show();
    splash.SetProgress(40);
    EXPECT_EQ(splash.ValueText(), "40%");
    splash.SetProgress(140);
    EXPECT_EQ(splash.ValueText(), "100%");
    splash.SetProgress(40);

    // The bar is drawn filled to its value: the fill's colour reaches 40 % of
    // the way and not beyond.
    const QImage img = splash.grab().toImage();
    if (const char* dir = std::getenv("OSTREL_RENDER_DIR")) img.save(QString(dir) + "/splash.png");
    const int y = LSplashScreen::kBarTop + LSplashScreen::kBarHeight / 2;
    const int inner = LSplashScreen::kBarWidth - 2;
    const QRgb fill = img.pixel(LSplashScreen::kBarLeft + 2, y);
    EXPECT_EQ(img.pixel(LSplashScreen::kBarLeft + inner * 40 / 100 - 2, y), fill);
    EXPECT_NE(img.pixel(LSplashScreen::kBarLeft + inner * 40 / 100 + 4, y), fill);

    QMainWindow main;
    main.show();
    splash.CloseWhenShown(&main);
    QElapsedTimer t;
    t.start();
    while (splash.isVisible() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.Progress(), 100);
}

}  // namespace l_splash_screen_test
