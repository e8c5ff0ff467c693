#include "LPresetList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "FStoreName.h"
#include "LNameCodec.h"
#include "LUnitRecords.h"

namespace {
constexpr char kDefaultName[] = "Default Preset";

// The list keeps names as the device does, in the code page of the program's
// language.
QString NameText(const std::string& bytes) {
    return QString::fromStdString(ostrel::DecodeName(bytes));
}
}  // namespace

LPresetList::LPresetList(bool recall, const char* objectName)
    : LDialogFrame(TitleBar::NoButtons), recall_(recall) {
    setObjectName(QLatin1String(objectName));
    // The design lines: F00 (recall only), then U01..U30, all "Default Preset".
    for (int n = recall ? 0 : 1; n <= kUserPresets; ++n) {
        char line[kLineSize + 16];  // a line, with room for any n, so no build warns of a cut
        std::snprintf(line, sizeof line, "     %c%02d=  %s\r\n", n == 0 ? 'F' : 'U', n,
                      kDefaultName);
        text_ += line;
    }

    QGroupBox* group = nullptr;
    QVBoxLayout* inner = BuildGroupColumn(group, {14, 12, 14, 12}, 10);
    lPresetSelect = new QLabel(group);
    lPresetSelect->setObjectName(QStringLiteral("lPresetSelect"));
    QFont bold = lPresetSelect->font();
    bold.setBold(true);
    lPresetSelect->setFont(bold);
    inner->addWidget(lPresetSelect);

    vledPresetName = new QTableWidget(Rows(), 2, group);
    vledPresetName->setObjectName(QStringLiteral("vledPresetName"));
    vledPresetName->verticalHeader()->hide();
    vledPresetName->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vledPresetName->setSelectionMode(QAbstractItemView::SingleSelection);
    vledPresetName->setSelectionBehavior(QAbstractItemView::SelectItems);
    vledPresetName->setColumnWidth(0, 69);
    vledPresetName->setColumnWidth(1, 125);
    vledPresetName->horizontalHeader()->setStretchLastSection(true);
    vledPresetName->verticalHeader()->setDefaultSectionSize(20);
    vledPresetName->setFixedSize(69 + 125 + 20, 20 * 12 + 24);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    vledPresetName->setFont(mono);
    for (int row = 0; row < Rows(); ++row) {
        auto* key = new QTableWidgetItem;
        key->setFlags(Qt::ItemIsEnabled);  // the key column is fixed: only names are chosen
        vledPresetName->setItem(row, 0, key);
        auto* value = new QTableWidgetItem;
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        vledPresetName->setItem(row, 1, value);
        ShowRow(row);
    }
    inner->addWidget(vledPresetName);

    auto* buttons = new QHBoxLayout;
    bnCancel = MakeButton("bnCancel", group);
    buttons->addStretch();
    buttons->addWidget(bnCancel);
    inner->addLayout(buttons);

    // The column does not matter: a click on a key chooses its row too.
    connect(vledPresetName, &QTableWidget::cellClicked, this,
            [this](int row, int) { vledPresetNameSelectCell(row + 1); });
    connect(vledPresetName, &QTableWidget::cellActivated, this,
            [this](int row, int) { vledPresetNameSelectCell(row + 1); });
    connect(bnCancel, &QPushButton::clicked, this, &LPresetList::bnCancelClick);
}

int LPresetList::Rows() const {
    return recall_ ? kUserPresets + 1 : kUserPresets;
}

void LPresetList::FormShow() {
    const char* key = recall_ ? "SID_RECALL_PRESET" : "SID_SAVE_PRESET";
    setWindowTitle(LangText(key));
    lPresetSelect->setText(LangText(key));
    bnCancel->setText(LangText("SID_CANCEL"));
    vledPresetName->setHorizontalHeaderLabels({LangText("SID_PST_NUM"), LangText("SID_PST_NAME")});
    // Every showing starts without a chosen row, so that any row can be chosen.
    vledPresetName->clearSelection();
    vledPresetName->setCurrentItem(nullptr);
}

void LPresetList::SetPresetName(int row, const std::string& text) {
    // The recall list's row 0 is F00, which never changes.
    const int first = recall_ ? 1 : 0;
    if (row < first || row >= Rows()) return;
    std::string name = text.substr(0, unit::kPresetNameSize);
    name.resize(unit::kPresetNameSize, ' ');
    for (char& c : name)
        if (c == '\0') c = ' ';
    text_.replace(std::size_t(row) * kLineSize + kNameOffset, unit::kPresetNameSize, name);
    ShowRow(row);
}

std::string LPresetList::PresetName(int row) const {
    if (row < 0 || row >= Rows()) return {};
    return text_.substr(std::size_t(row) * kLineSize + kNameOffset, unit::kPresetNameSize);
}

void LPresetList::ShowRow(int row) {
    const std::size_t at = std::size_t(row) * kLineSize;
    if (QTableWidgetItem* key = vledPresetName->item(row, 0))
        key->setText(NameText(text_.substr(at, 8)));
    if (QTableWidgetItem* value = vledPresetName->item(row, 1))
        value->setText(NameText(text_.substr(at + 9, 16)));
}

void LPresetList::vledPresetNameSelectCell(int r) {
    if (r < 1 || r > Rows() || fmStoreName == nullptr) return;
    const int row = r - 1;
    const std::uint8_t mode = recall_ ? 0 : 1;
    if (fmStoreName->Serves(this, row, mode)) {
        // The row the open name dialog already shows: choosing it again (a
        // click, or Return in the list) brings the dialog forward and keeps
        // the name typed there.
        fmStoreName->overList.BringForward();
        return;
    }
    fmStoreName->SetName(PresetName(row));
    fmStoreName->SetPresetIndex(row);
    char title[16];
    if (recall_ && r == 1)
        std::snprintf(title, sizeof title, "F00 : ");
    else
        std::snprintf(title, sizeof title, "U%02d : ", recall_ ? r - 1 : r);
    fmStoreName->lTitle->setText(QString::fromLatin1(title));
    fmStoreName->SetStoreMode(mode);
    fmStoreName->overList.OpenOver(*this);
}

void LPresetList::bnCancelClick() {
    reject();
}
