#include "LDeferredStyleSheet.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace ostrel {

namespace {

// Watches its parent widget until it gives it the sheet, then goes.
class PendingSheet : public QObject {
  public:
    PendingSheet(QWidget* widget, const QString& sheet) : QObject(widget), sheet_(sheet) {
        widget->installEventFilter(this);
    }

    // Gives the sheet now, once; the watcher is then done.
    void Give() {
        if (std::exchange(given_, true)) return;
        auto* widget = static_cast<QWidget*>(parent());
        widget->removeEventFilter(this);
        widget->setStyleSheet(sheet_);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            Give();
            deleteLater();
        }
        return false;
    }

  private:
    QString sheet_;
    bool given_ = false;
};

}  // namespace

void SetStyleSheetWhenShown(QWidget* widget, const QString& sheet) {
    new PendingSheet(widget, sheet);
}

void GiveWaitingStyleSheets(QWidget* root) {
    // All found first, then given: a sheet given restyles the widget and
    // its children, which may make or drop objects of their own while a
    // list of the window's objects is walked.
    std::vector<QPointer<PendingSheet>> waiting;
    for (QObject* o : root->findChildren<QObject*>())
        if (auto* pending = dynamic_cast<PendingSheet*>(o)) waiting.emplace_back(pending);
    for (const QPointer<PendingSheet>& pending : waiting) {
        if (!pending) continue;
        pending->Give();
        delete pending.data();
    }
}

}  // namespace ostrel
