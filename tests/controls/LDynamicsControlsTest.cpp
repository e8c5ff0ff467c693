// Finding the dynamics controls by name under a page widget.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include "LDynamicsControls.h"

namespace l_dynamics_controls_test {

namespace {

class Slider : public QSlider {
    Q_OBJECT
  public:
    using QSlider::QSlider;
    int Position() const { return value(); }
    void SetPosition(int p) { setValue(p); }
};
class UpDown : public QSpinBox {
    Q_OBJECT
  public:
    using QSpinBox::QSpinBox;
    int Position() const { return value(); }
    void SetPosition(int p) { setValue(p); }
};
class Edit : public QLineEdit {
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;
    void SetText(const QString& t) { setText(t); }
};

// Creates a named child of the page, which owns it; Edit has no range, so the range call is
// compiled out for it.
template <class T>
T* Add(QWidget& page, const char* name, int min = -1000, int max = 1000) {
    auto* c = new T(&page);
    c->setObjectName(name);
    if constexpr (!std::is_same_v<T, Edit>) c->setRange(min, max);
    return c;
}

using ostrel::DynProc;

TEST(DynamicsControls, FindsBoxesAndPartnersByName) {
    QWidget page;
    auto* threshold = Add<Slider>(page, "isCompThresholdInB", -180, 40);
    auto* ratio = Add<UpDown>(page, "udLimitRatioOut3", 0, 15);
    auto* box = Add<Edit>(page, "cvdLimitRatioOut3");
    Add<QSlider>(page, "isGateRatioInA");  // of another class: missing
    LDynamicsControls<Slider, UpDown, Edit> controls(page);

    threshold->setValue(-40);
    // Channel 1 pairs with the InB names and channel 6 with Out3, as these calls and the names
    // above match them.
    EXPECT_EQ(controls.Position(DynProc::comp, ostrel::dynThreshold, 1), -40);
    EXPECT_TRUE(controls.SetPosition(DynProc::limit, ostrel::dynRatio, 6, 15));
    EXPECT_EQ(ratio->value(), 15);
    EXPECT_TRUE(controls.SetText(DynProc::limit, ostrel::dynRatio, 6, "Limit"));
    EXPECT_EQ(box->text(), "Limit");

    // A plain QSlider, a channel with no control (InC), a slider without its box and a row with no
    // box all come back empty or false.
    EXPECT_EQ(controls.Position(DynProc::gate, ostrel::dynRatio, 0), std::nullopt);
    EXPECT_FALSE(controls.SetPosition(DynProc::comp, ostrel::dynThreshold, 2, 0));
    EXPECT_FALSE(controls.SetText(DynProc::comp, ostrel::dynThreshold, 1, "x"));
    EXPECT_EQ(controls.Box(DynProc::gate, ostrel::dynKnee, 0), nullptr);
}

}  // namespace

}  // namespace l_dynamics_controls_test

#include "LDynamicsControlsTest.moc"
