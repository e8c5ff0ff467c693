#pragma once
// MessageTarget on the Qt event loop: calls run on the thread of a context
// object (the main window), in posting order.

#include <QObject>
#include <QPointer>

#include "MessageTarget.h"

namespace platform {

class QtMessageTarget : public MessageTarget {
  public:
    explicit QtMessageTarget(QObject* context);
    void Post(std::function<void()> fn) override;
    bool IsTargetThread() const override;

  private:
    QPointer<QObject> context_;
};

}  // namespace platform
