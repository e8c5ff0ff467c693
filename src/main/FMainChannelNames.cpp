// The channel name dialogs as the main window opens them (a matrix page label,
// the menu item), and the preset buttons that open the preset lists.
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "FMain.h"
#include "LVclControls.h"

namespace {
// Turns a label's left click into the main window's label handler.
class LabelClicks : public QObject {
  public:
    LabelClicks(TfmMain& main) : QObject(&main), main_(main) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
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
    presetDialogs->ShowChannelName(channel, label->text().toLatin1().toStdString());
}

void TfmMain::ChNameListClick() {
    if (presetDialogs != nullptr) presetDialogs->ShowChannelNameList();
}

void TfmMain::ConnectChannelNameLabels() {
    auto* clicks = new LabelClicks(*this);
    for (int c = 0; c < 12; ++c)
        if (auto* l = Control<QLabel>("lbMatrixChName", c)) {
            l->installEventFilter(clicks);
            l->setCursor(Qt::PointingHandCursor);
        }
    SetMenuHandler(QStringLiteral("ChNameList"), [this] { ChNameListClick(); });
    // The preset buttons open the store and recall lists.
    if (auto* b = Find<QPushButton>("bStore"))
        connect(b, &QPushButton::clicked, this, &TfmMain::bStoreClick, Qt::UniqueConnection);
    if (auto* b = Find<QPushButton>("bRecall"))
        connect(b, &QPushButton::clicked, this, &TfmMain::bRecallClick, Qt::UniqueConnection);
}
