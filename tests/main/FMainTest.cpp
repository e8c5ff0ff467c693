#include "FMain.h"

#include <gtest/gtest.h>

TEST(TfmMain, CaptionIsTitleBlankVersion) {
    TfmMain w;
    EXPECT_EQ(w.windowTitle().toStdString(), "Ostrel FIR DSP Processor Editor V1.0");
    EXPECT_EQ(w.objectName(), "fmMain");
}
