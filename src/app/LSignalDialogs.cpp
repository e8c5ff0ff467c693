#include "LSignalDialogs.h"

#include <QComboBox>

#include "FInOutSelect.h"
#include "FMain.h"
#include "FRs232Cmd.h"
#include "FRs232CmdEnglish.h"
#include "FSourceSelect.h"
#include "FTest.h"
#include "LLanguage.h"
#include "LMainDialogHost.h"
#include "LMainDialogs.h"
#include "LVclControls.h"

namespace ostrel {
namespace {

// What the main window's refresh writes into the two windows.
class SignalDialogs : public LSignalDialogs {
  public:
    void UpdateFromModel(const LUnitControl& model) override {
        if (TfmInOutSelect* io = fmInOutSelect) {
            // Set from code: no list raises its change, nothing is sent.
            io->cbInABSel->setCurrentIndex(model.GetInputPairType(0));
            io->cbInCDSel->setCurrentIndex(model.GetInputPairType(1));
            QComboBox* outputs[] = {io->cbOut12Sel, io->cbOut34Sel, io->cbOut56Sel, io->cbOut78Sel};
            for (int p = 0; p < 4; ++p) outputs[p]->setCurrentIndex(model.GetOutputPairType(p));
            io->cbDanteOut12->setCurrentIndex(model.GetDanteOutputSource(0));
            io->cbDanteOut34->setCurrentIndex(model.GetDanteOutputSource(1));
            io->SetDanteAvailable(model.GetIoSelectMode());
            for (int p = 0; p < 2; ++p)
                io->UpdateMainInterfaceLabel(0, p, model.GetInputPairType(p));
            for (int p = 0; p < 4; ++p)
                io->UpdateMainInterfaceLabel(1, p, model.GetOutputPairType(p));
        }
        if (TfmTest* test = fmTest) {
            const int word = model.GetTestSignalWord();
            test->CheckSignalButton(word);
            test->SetSignalWord(word);
            test->cbSineFreq->setCurrentIndex(model.GetTestSineIndex());
            test->isToneGain->SetPosition(-model.GetTestLevel());
        }
    }
    void SetDanteAvailable(int value) override {
        if (fmInOutSelect != nullptr) fmInOutSelect->SetDanteAvailable(value);
    }
};

SignalDialogs signalDialogs;

void Rs232CodeClick() {
    // One copy per language: the English one only for English. Each is made
    // when its menu item first asks for it (some 250 lists and boxes that
    // few users open: made at start they cost the start-up 5 % of its CPU),
    // and kept, with its state, from then on.
    LRs232CodeForm* form = nullptr;
    if (fmMain != nullptr && fmMain->languageName == LanguageEnglish) {
        if (fmRs232CmdEnglish == nullptr) fmRs232CmdEnglish = new TfmRs232CmdEnglish;
        form = fmRs232CmdEnglish;
    } else {
        if (fmRs232Cmd == nullptr) fmRs232Cmd = new TfmRs232Cmd;
        form = fmRs232Cmd;
    }
    form->exec();
}

template <class Window>
void DeleteWindow(Window*& window) {
    delete window;
    window = nullptr;
}

}  // namespace

void CreateSignalDialogs() {
    SetMainAsDialogHost();
    if (fmInOutSelect == nullptr) fmInOutSelect = new TfmInOutSelect;
    if (fmTest == nullptr) fmTest = new TfmTest;
    if (fmMain == nullptr) return;
    fmMain->signalDialogs = &signalDialogs;
    // The source selection takes all it shows (texts, the mask) as it
    // shows and nothing writes into it while closed: it is made when its
    // menu item first asks for it.
    fmMain->SetMenuHandler("SourceSelect", [] {
        if (fmSourceSelect == nullptr) fmSourceSelect = new TfmSourceSelect;
        fmSourceSelect->exec();
    });
    fmMain->SetMenuHandler("InOutSelect", [] { fmInOutSelect->exec(); });
    fmMain->SetMenuHandler("TestTone", [] { fmTest->exec(); });
    fmMain->SetMenuHandler("Rs232Code", [] { Rs232CodeClick(); });
}

void DestroySignalDialogs() {
    if (fmMain != nullptr) {
        if (fmMain->signalDialogs == &signalDialogs) fmMain->signalDialogs = nullptr;
        for (const char* item : {"SourceSelect", "InOutSelect", "TestTone", "Rs232Code"})
            fmMain->SetMenuHandler(item, [] {});
    }
    DeleteWindow(fmSourceSelect);
    DeleteWindow(fmRs232CmdEnglish);
    DeleteWindow(fmRs232Cmd);
    DeleteWindow(fmTest);
    DeleteWindow(fmInOutSelect);
}

}  // namespace ostrel
