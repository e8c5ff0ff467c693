#include "FStoreName.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LDialogHost.h"
#include "LNameCheck.h"
#include "LNameCodec.h"
#include "LUnitRecords.h"

TfmStoreName* fmStoreName = nullptr;

TfmStoreName::TfmStoreName(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmStoreName"));
    QGroupBox* group = nullptr;
    QVBoxLayout* inner = BuildGroupColumn(group, {16, 12, 16, 12}, 10);
    lblPresetName = new QLabel(group);
    lblPresetName->setObjectName(QStringLiteral("lblPresetName"));
    inner->addWidget(lblPresetName);
    auto* row = new QHBoxLayout;
    lTitle = new QLabel(QStringLiteral("F00 : "), group);
    lTitle->setObjectName(QStringLiteral("lTitle"));
    row->addWidget(lTitle);
    edName = new QLineEdit(QStringLiteral("Default Preset"), group);
    edName->setObjectName(QStringLiteral("edName"));
    HoldNameToField(edName, unit::kPresetNameSize);
    edName->setMinimumWidth(150);
    // The device keeps 8-bit names: no input method composing other scripts.
    edName->setAttribute(Qt::WA_InputMethodEnabled, false);
    // OK stores or recalls: Return presses it from the entry alone, never
    // from the list under it or from a button.
    ConfirmOnlyFrom(edName);
    row->addWidget(edName, 1);
    inner->addLayout(row);
    btnOK = MakeButton("btnOK", group);
    bnCancel = MakeButton("bnCancel", group);
    AddCentredButtons(inner, {btnOK, bnCancel}, 18);
    connect(btnOK, &QPushButton::clicked, this, &TfmStoreName::btnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &TfmStoreName::bnCancelClick);
}

void TfmStoreName::FormShow() {
    setWindowTitle(LangText("SID_PST_NAME"));
    lblPresetName->setText(LangText("SID_PST_NAME"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    bnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmStoreName::FormActivate() {
    edName->setEnabled(storeMode == 1);
    if (storeMode == 1) {
        edName->setFocus();
        edName->selectAll();
    }
}

void TfmStoreName::showEvent(QShowEvent* event) {
    LDialogFrame::showEvent(event);
    FormActivate();
}

bool TfmStoreName::Serves(const QWidget* list, int index, std::uint8_t mode) const {
    return overList.IsOpenOver(list) && presetIndex == index && storeMode == mode;
}

void TfmStoreName::SetName(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\r')) --end;
    edName->setText(
        QString::fromStdString(ostrel::DecodeName(std::string_view(name).substr(0, end))));
}

void TfmStoreName::btnOKClick() {
    // The choice belongs to the list it was made in: once that list is
    // closed, however it was closed, nothing is stored or recalled.
    QDialog* list = overList.List();
    if (list == nullptr || !list->isVisible()) {
        close();
        return;
    }
    if (storeMode == 1 && !NameFitsCodePage(edName->text(), this)) {
        // Back in front of its list, with the typed name, for another try.
        raise();
        activateWindow();
        edName->setFocus();
        return;
    }
    // In the code page of the program's language, as the lists and the device
    // keep names: 14 bytes (the box holds no more), blank-padded.
    std::string name = ostrel::EncodeName(edName->text().toStdString(), unit::kPresetNameSize);
    name.resize(unit::kPresetNameSize, ' ');
    edName->setText(QString::fromStdString(ostrel::DecodeName(name)));
    ostrel::LDialogHost* host = ostrel::dialogHost;
    const bool connected = host != nullptr && host->IsConnected();
    const int index = presetIndex;
    // The list closes with the choice made in it.
    if (connected) list->hide();
    close();
    list->reject();
    if (storeMode == 1) {
        if (host != nullptr) host->StorePreset(index, name);
        if (nameStored) nameStored(index, name);
    } else {
        if (host != nullptr) host->RecallPreset(index);
    }
}

void TfmStoreName::bnCancelClick() {
    close();
}
