/*
 * Checks that a newly built main window has its expected caption and object name.
 */
#include <gtest/gtest.h>

#include "FMain.h"

namespace f_main_test {

TEST(TfmMain, CaptionIsTitleBlankVersion) {
    TfmMain w;
    EXPECT_EQ(w.windowTitle().toStdString(), "Ostrel FIR DSP Processor Editor V1.0");
    EXPECT_EQ(w.objectName(), "fmMain");
}

}  // namespace f_main_test
