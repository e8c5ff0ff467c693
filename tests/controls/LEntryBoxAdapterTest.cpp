// A typed value through a real line edit and a slider-like partner.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSlider>

#include "LEntryBoxAdapter.h"

namespace l_entry_box_adapter_test {

namespace {

// The page sliders' interface over a QSlider (the main window's own slider
// also raises its change event when clamping keeps the position).
struct Slider {
    QSlider slider;
    int Position() const { return slider.value(); }
    int Min() const { return slider.minimum(); }
    int Max() const { return slider.maximum(); }
    void SetPosition(int p) { slider.setValue(p); }
};

TEST(EntryBoxAdapter, AcceptedAndRefusedTexts) {
    QLineEdit edit;
    Slider s;
    s.slider.setRange(-180, 40);
    s.slider.setValue(0);
    LLineEditEntryBox box(edit);
    ostrel::LControlPartner<Slider> partner(s);

    edit.setText("-12.7dB");
    ostrel::RunEntry(ostrel::DynEntry::threshold, box, partner);
    EXPECT_EQ(s.slider.value(), -25);
    EXPECT_EQ(edit.text(), "-12.5dB");

    edit.setText("abc");
    edit.setCursorPosition(0);
    ostrel::RunEntry(ostrel::DynEntry::threshold, box, partner);
    EXPECT_EQ(s.slider.value(), -25);
    EXPECT_EQ(edit.text(), "-12.5dB");
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());

    edit.setText(QString::fromUtf8("5\u00b0"));  // not ASCII: refused
    ostrel::RunEntry(ostrel::DynEntry::threshold, box, partner);
    EXPECT_EQ(s.slider.value(), -25);
}

}  // namespace

}  // namespace l_entry_box_adapter_test
