#include "LDeferredStyleSheet.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace ostrel {

namespace {

// Watches its parent widget until it gives it the sheet, then goes.
class PendingSheet : public QObject {
  public:
    PendingSheet(QWidget* widget, const QString& sheet) : QObject(widget), sheet_(sheet) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            static_cast<QWidget*>(watched)->setStyleSheet(sheet_);
            deleteLater();
        }
        return false;
    }

  private:
    QString sheet_;
};

}  // namespace

void SetStyleSheetWhenShown(QWidget* widget, const QString& sheet) {
    new PendingSheet(widget, sheet);
}

}  // namespace ostrel
