#pragma once
// The modal windows a test is ready to answer now. Each way a test answers
// them (apptest::WhenModal, signaltest::WithModal) holds an ExpectedModal
// while it is ready, and the check for modal windows nobody answers
// (apptest::UnexpectedModals) asks Any.

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class ExpectedModal {
  public:
    explicit ExpectedModal(std::function<bool(const QWidget*)> expects)
        : expects_(std::move(expects)) {
        All().push_back(this);
    }
    ~ExpectedModal() { std::erase(All(), this); }
    ExpectedModal(const ExpectedModal&) = delete;
    ExpectedModal& operator=(const ExpectedModal&) = delete;

    static bool Any(const QWidget* top) {
        for (const ExpectedModal* e : All())
            if (e->expects_(top)) return true;
        return false;
    }

  private:
    static std::vector<ExpectedModal*>& All() {
        static std::vector<ExpectedModal*> all;
        return all;
    }
    std::function<bool(const QWidget*)> expects_;
};

}  // namespace testsupport
