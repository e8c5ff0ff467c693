#include "QtMessageTarget.h"

#include <QThread>

namespace platform {

QtMessageTarget::QtMessageTarget(QObject* context) : context_(context) {}

void QtMessageTarget::Post(std::function<void()> fn) {
    // A call posted after the context is gone is dropped; a Send waiting on it
    // is released by its link's canceller when the link closes.
    if (context_) QMetaObject::invokeMethod(context_.data(), std::move(fn), Qt::QueuedConnection);
}

bool QtMessageTarget::IsTargetThread() const {
    return context_ && QThread::currentThread() == context_->thread();
}

}  // namespace platform
