// FIR coefficient files for inputs and outputs, and the input FIR bypass.
// A file is read and checked completely before anything changes: a refused
// file leaves the arrays, tap counts, model, labels, curves and processor as
// they were.
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

#include "FMain.h"
#include "LFirBudget.h"
#include "LFirFile.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LNameCodec.h"
#include "LPlot.h"
#include "LPresetFile.h"
#include "LSettingEditor.h"
#include "LVclControls.h"

using ostrel::GetTag;

namespace {

QString FileButtonName(int channel) {
    if (channel < 4) return QString("sbOpenFirFileIn") + QChar('A' + channel);
    return channel == 4 ? QString("sbOpenFileOut1")
                        : QString("sbOpenFirFileOut%1").arg(channel - 3);
}

}  // namespace

void TfmMain::CreateFirFiles() {
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) CreateFirFiles(c);
}

void TfmMain::CreateFirFiles(int c) {
    auto* group = Control<QWidget>("rzgFir", c);
    if (!group) return;
    auto* b = new QToolButton(group);
    b->setObjectName(FileButtonName(c));
    b->setText("File");
    ostrel::SetTag(b, c);
    b->setGeometry(c < 4 ? QRect(58, 84, 64, 22) : QRect(162, 78, 56, 22));
    if (c < 4)
        connect(b, &QToolButton::clicked, this, [this, b] { sbOpenFirFileInAClick(b); });
    else
        connect(b, &QToolButton::clicked, this, [this, b] { sbOpenFileOut1Click(b); });
    if (c < 4)
        if (auto* by = Control<TRzBmpButton>("rzbFirBypass", c))
            connect(by, &QPushButton::clicked, this, [this, by] { rzbFirBypassInAClick(by); });
}

bool TfmMain::CheckFirCoefficients(const float* values, int count) {
    if (!ostrel::FirCoefficientsBad(values, count > 0 ? static_cast<std::size_t>(count) : 0))
        return false;
    ShowInfo(ostrel::sid::InfoErrorFirCoeff);
    return true;
}

namespace {

// Shows the dialog (or the test's chooser) and reads the chosen file. Null
// when cancelled; otherwise the file's contents or its error.
std::optional<std::pair<QString, ostrel::FirFileContents>> ChooseAndRead(TfmMain& w, bool input) {
    std::optional<std::string> path;
    if (w.chooseFirFile) {
        path = w.chooseFirFile();
    } else {
        const QString p = QFileDialog::getOpenFileName(
            &w, QString(), "*.csv", "FIR files (*.csv *.Csv);;FIR files (*.txt *.Txt)");
        if (!p.isEmpty()) path = p.toStdString();
    }
    if (!path) return std::nullopt;
    const QString qpath = QString::fromStdString(*path);
    // Only a regular file is read, opened without waiting: a FIFO or a
    // device chosen by mistake would otherwise hold the window for ever.
    BSTM bytes;
    const auto status = ostrel::ReadRegularFile(*path, 0, ostrel::kFirFileMaxBytes, bytes);
    if (status == ostrel::FileReadStatus::CannotOpen) {
        w.ShowInfo(ostrel::sid::InfoErrorFile);
        return std::pair{qpath, ostrel::FirFileContents{{}, ostrel::FirFileError::coefficient}};
    }
    // A larger file is no coefficient file, as the reader's own limit says.
    auto contents =
        status == ostrel::FileReadStatus::Ok
            ? ostrel::ReadFirCoefficientFile(
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  input)
            : ostrel::FirFileContents{{}, ostrel::FirFileError::coefficient};
    if (contents.error != ostrel::FirFileError::none)
        w.ShowInfo(ostrel::FirFileMessage(contents.error));
    return std::pair{qpath, std::move(contents)};
}

}  // namespace

void TfmMain::sbOpenFirFileInAClick(QObject* sender) {
    const int c = sender ? GetTag(sender) : -1;
    if (c < 0 || c > 3) return;
    auto* nameLabel = Control<QLabel>("lbNowFirName", c);
    auto* tapsLabel = Control<QLabel>("lbNowFirTaps", c);
    auto* bypass = Control<TRzBmpButton>("rzbFirBypass", c);
    const auto* file = ostrel::settings::Find("fir.file", {c, -1});
    if (!nameLabel || !tapsLabel || !bypass || !file) return;
    const int g = unitControl->GetLinkCount(c);
    auto read = ChooseAndRead(*this, true);
    if (!read || read->second.error != ostrel::FirFileError::none) return;
    const std::vector<float>& values = read->second.values;
    const int count = static_cast<int>(values.size());
    const int old = unitControl->GetInputFirBypass(c) ? 0 : unitControl->GetInputFirTaps(c);
    if (ReserveFirTaps((count - old) * g)) return;

    // The file as `in.X.fir.file` takes it: the owner of edits checks it,
    // loads it into the coefficient arrays of the link group and sends the
    // FIR name, the coefficients and the bypass word.
    const QString name = QFileInfo(read->first).completeBaseName();
    const auto verdict = editor->Edit(
        *file, ostrel::settings::FirFileValue(values, ostrel::NameField(name.toStdString())),
        "window");
    if (!verdict.Ok()) {
        firTapsInUse -= (count - old) * g;
        if (verdict.refusal == ostrel::settings::Refusal::OverBudget && information)
            information->ShowInformation(ostrel::sid::InfoErrorFirTaps);
        return;
    }
    nameLabel->setText(name);
    tapsLabel->setText(QString::number(count));
    const unsigned group = unitControl->GetLinkGroupMask(c);
    for (int j = 0; j < 4; ++j) {
        if (!(group & (1u << j))) continue;
        if (ostrel::Plot* plot = plots[j].get()) {
            ostrel::PlotSection& s = plot->sections[ostrel::kInputFirSection];
            s.SetFirCoefficients(inputFirCoeffs[j].data(), count);
            s.CalcFirCoefficientResponse();
            plot->DrawTotal(j);
            if (plot->plotControl) plot->plotControl->UpdateCurvePage();
        }
    }
    bypass->SetDown(false);  // a loaded file is the active filter
    SetCurvePending(c);
}

void TfmMain::sbOpenFileOut1Click(QObject* sender) {
    const int c = sender ? GetTag(sender) : -1;
    if (c < 4 || c > 11) return;
    auto* nameLabel = Control<QLabel>("lbNowFirName", c);
    auto* tapsLabel = Control<QLabel>("lbNowFirTaps", c);
    auto* bypass = Control<TRzBmpButton>("rzbFirBypass", c);
    const auto* file = ostrel::settings::Find("fir.file", {c, -1});
    if (!nameLabel || !tapsLabel || !bypass || !file) return;
    const FIR_PARAM rec = unitControl->GetFirParam(c);
    const int g = unitControl->GetLinkCount(c);
    auto read = ChooseAndRead(*this, false);
    if (!read || read->second.error != ostrel::FirFileError::none) return;
    const std::vector<float>& values = read->second.values;
    const int count = static_cast<int>(values.size());
    const int cost = ostrel::OutputFirCost(rec.mode, FIR_PARAM::kTypeFile, count) -
                     ostrel::OutputFirCost(rec.mode, rec.firType, rec.taps);
    if (ReserveFirTaps(cost * g)) return;

    // The file as `out.N.fir.file` takes it: the owner of edits checks it,
    // loads it into the model and the coefficient arrays of the link group,
    // and sends the FIR name and the coefficients.
    const QString name = QFileInfo(read->first).completeBaseName();
    const auto verdict = editor->Edit(
        *file, ostrel::settings::FirFileValue(values, ostrel::NameField(name.toStdString())),
        "window");
    if (!verdict.Ok()) {
        firTapsInUse -= cost * g;
        if (verdict.refusal == ostrel::settings::Refusal::OverBudget && information)
            information->ShowInformation(ostrel::sid::InfoErrorFirTaps);
        return;
    }
    bypass->SetDown(false);
    UpdateOutputFirControls(c);
    tapsLabel->setText(QString::number(count));
    nameLabel->setText(name);
    const unsigned group = unitControl->GetLinkGroupMask(c);
    for (int j = 0; j < 8; ++j) {
        if (!(group & (1u << j))) continue;
        if (ostrel::Plot* plot = plots[j + 4].get()) {
            ostrel::PlotSection& s = plot->sections[ostrel::kOutputFirSection];
            if (rec.mode == 0) {
                SetSectionFlat(s);
            } else {
                s.SetFirCoefficients(outputFirCoeffs[j].data(), count);
                s.CalcFirCoefficientResponse();
            }
            plot->DrawTotal(j + 4);
            if (plot->plotControl) plot->plotControl->UpdateCurvePage();
        }
    }
}

void TfmMain::rzbFirBypassInAClick(QObject* sender) {
    auto* button = qobject_cast<TRzBmpButton*>(sender);
    const int c = sender ? GetTag(sender) : -1;
    if (!button || c < 0 || c > 3) return;
    const int t = unitControl->GetInputFirTaps(c);
    const int g = unitControl->GetLinkCount(c);
    const bool pressed = button->Down();
    if (ReserveFirTaps((pressed ? -t : t) * g)) {
        button->SetDown(true);
        return;
    }
    if (ostrel::Plot* plot = plots[c].get()) {
        ostrel::PlotSection& s = plot->sections[ostrel::kInputFirSection];
        const auto& coef = inputFirCoeffs[c];
        const int count = std::clamp(inputFirTaps[c], 0, static_cast<int>(coef.size()));
        bool identity = count >= 1 && coef[0] == 1.0f;
        for (int i = 1; identity && i < count; ++i) identity = coef[i] == 0.0f;
        if (pressed || identity)
            s.SetFirCoefficients(bypassImpulse.data(), 1);
        else
            s.SetFirCoefficients(coef.data(), count);
        s.CalcFirCoefficientResponse();
        plot->DrawTotal(c);
        if (plot->plotControl) plot->plotControl->UpdateCurvePage();
    }
    SetCurvePending(c);
    EditSetting("fir.bypass", c, pressed ? 1 : 0);
}
