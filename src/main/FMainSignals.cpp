// The source selection, interface selection and test signal windows and the
// control code reference, as the main window opens and refreshes them.
#include <QComboBox>
#include <QLabel>

#include "FInOutSelect.h"
#include "FMain.h"
#include "FRs232Cmd.h"
#include "FRs232CmdEnglish.h"
#include "FSourceSelect.h"
#include "FTest.h"
#include "LLanguage.h"
#include "LSignalHost.h"
#include "LVclControls.h"

namespace {

// The windows' view of the main window; a child object of it.
class MainSignalHost : public QObject, public LSignalHost {
  public:
    explicit MainSignalHost(TfmMain& main) : QObject(&main), main_(main) {
        setObjectName(QStringLiteral("signalHost"));
    }
    QString LangString(std::string_view key) const override { return main_.GetLangString(key); }
    std::uint8_t GetDeviceId() const override { return main_.GetDeviceId(); }
    bool IsLoading() const override { return main_.IsLoading(); }
    void SendCmd(const LCmd& packet, bool urgent) override { main_.SendCmd(packet, urgent, 1); }
    std::uint16_t GetSourceMask() const override { return main_.unitControl->GetSourceMask(); }
    void SetSourceMask(int channel, int selection) override {
        main_.unitControl->SetSourceMask(channel, static_cast<std::uint8_t>(selection));
    }
    QLabel* MainLabel(const QString& name) const override { return main_.Find<QLabel>(name); }

  private:
    TfmMain& main_;
};

// Creates a window as a child of the main window and keeps its global
// pointer while it lives.
template <class Window, class... Args>
void Create(Window*& global, Args&&... args) {
    if (global != nullptr) return;
    global = new Window(std::forward<Args>(args)...);
    QObject::connect(global, &QObject::destroyed, [&global, w = global] {
        if (global == w) global = nullptr;
    });
}

}  // namespace

void TfmMain::CreateSignalDialogs() {
    auto* host = findChild<MainSignalHost*>(QStringLiteral("signalHost"));
    if (host == nullptr) host = new MainSignalHost(*this);
    Create(fmInOutSelect, *host, this);
    Create(fmTest, *host, this);
    Create(fmRs232Cmd, this);
    Create(fmRs232CmdEnglish, this);
    Create(fmSourceSelect, *host, this);
}

void TfmMain::SourceSelectClick() {
    if (fmSourceSelect != nullptr) fmSourceSelect->exec();
}

void TfmMain::InOutSelectClick() {
    if (fmInOutSelect != nullptr) fmInOutSelect->exec();
}

void TfmMain::TestToneClick() {
    if (fmTest != nullptr) fmTest->exec();
}

void TfmMain::Rs232CodeClick() {
    // One copy per language: the English one only for English.
    LRs232CodeForm* form = nullptr;
    if (languageName == ostrel::LanguageEnglish) {
        form = fmRs232CmdEnglish;
    } else {
        form = fmRs232Cmd;
    }
    if (form != nullptr) form->exec();
}

void TfmMain::UpdateSignalDialogs(LUnitControl& model) {
    if (TfmInOutSelect* io = fmInOutSelect) {
        // Set from code: no list raises its change, nothing is sent.
        io->cbInABSel->setCurrentIndex(model.GetInputPairType(0));
        io->cbInCDSel->setCurrentIndex(model.GetInputPairType(1));
        QComboBox* outputs[] = {io->cbOut12Sel, io->cbOut34Sel, io->cbOut56Sel, io->cbOut78Sel};
        for (int p = 0; p < 4; ++p) outputs[p]->setCurrentIndex(model.GetOutputPairType(p));
        io->cbDanteOut12->setCurrentIndex(model.GetDanteOutputSource(0));
        io->cbDanteOut34->setCurrentIndex(model.GetDanteOutputSource(1));
        io->SetDanteAvailable(model.GetIoSelectMode());
        for (int p = 0; p < 2; ++p) io->UpdateMainInterfaceLabel(0, p, model.GetInputPairType(p));
        for (int p = 0; p < 4; ++p) io->UpdateMainInterfaceLabel(1, p, model.GetOutputPairType(p));
    }
    if (TfmTest* test = fmTest) {
        const int word = model.GetTestSignalWord();
        test->CheckSignalButton(word);
        test->SetSignalWord(word);
        test->cbSineFreq->setCurrentIndex(model.GetTestSineIndex());
        test->isToneGain->SetPosition(-model.GetTestLevel());
    }
}
