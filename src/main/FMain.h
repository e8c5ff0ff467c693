#pragma once
// The main window: owner of the model, the links, the curves and the FIR arrays.

#include <QMainWindow>

class TfmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;
};

extern TfmMain* fmMain;
