#pragma once
// The channel copy window: copies all processing settings of one channel
// onto another of the same side. It stays open for several copies in a row.

#include <functional>

#include "LDialogFrame.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TfmCopy : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmCopy(QWidget* parent = nullptr);

    // Both copy buttons: Tag 0 copies the inputs' choice, any other Tag the
    // outputs' (refresh set).
    void bnInChCopyClick(QObject* sender);
    void bnExitClick();

    // The copy: the host's CopyChannel unless a test puts another here.
    std::function<void(int source, int destination, bool refresh)> copyChannel;

    QGroupBox* GroupBox1;
    QComboBox* cbInSource;
    QLabel* Label1;
    QComboBox* cbInDestination;
    QPushButton* bnInChCopy;
    QGroupBox* GroupBox2;
    QComboBox* cbOutSource;
    QLabel* Label2;
    QComboBox* cbOutDestination;
    QPushButton* bnOutChCopy;
    QPushButton* bnExit;

  protected:
    void FormShow() override;
};

extern TfmCopy* fmCopy;
