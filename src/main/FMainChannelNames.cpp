// The channel name dialogs as the main window opens them (a matrix page label,
// the menu item).
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "FMain.h"
#include "LVclControls.h"

namespace {
// Turns a label's left click into the main window's label handler.
class LabelClicks : public QObject {
  public:
    LabelClicks(TfmMain& main) : QObject(&main), main_(main) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A disabled label (the whole window is, during a transfer) takes no click.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            static_cast<QWidget*>(watched)->isEnabled()) {
            main_.lbMatrixChNameInAClick(watched);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TfmMain& main_;
};
}  // namespace

void TfmMain::lbMatrixChNameInAClick(QObject* sender) {
    auto* label = qobject_cast<QLabel*>(sender);
    if (label == nullptr || presetDialogs == nullptr) return;
    const int channel = ostrel::GetTag(label);
    if (channel < 0 || channel >= 12) return;
    presetDialogs->ShowChannelName(channel, label->text().toStdString());
}

void TfmMain::ChNameListClick() {
    if (presetDialogs != nullptr) presetDialogs->ShowChannelNameList();
}

void TfmMain::ConnectChannelNameLabels() {
    // The labels are the matrix page's: a page not made yet takes the clicks
    // when it is made.
    channelNameClicks = true;
    if (!matrixPageMade) return;
    auto* clicks = new LabelClicks(*this);
    for (int c = 0; c < 12; ++c)
        if (auto* l = Control<QLabel>("lbMatrixChName", c)) {
            l->installEventFilter(clicks);
            l->setCursor(Qt::PointingHandCursor);
        }
}
