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
    column_ = BuildGroupColumn(group, {14, 12, 14, 12}, 10);
    lPresetSelect = new QLabel(group);
    lPresetSelect->setObjectName(QStringLiteral("lPresetSelect"));
    QFont bold = lPresetSelect->font();
    bold.setBold(true);
    lPresetSelect->setFont(bold);
    column_->addWidget(lPresetSelect);

    auto* buttons = new QHBoxLayout;
    bnCancel = MakeButton("bnCancel", group);
    buttons->addStretch();
    buttons->addWidget(bnCancel);
    column_->addLayout(buttons);
    connect(bnCancel, &QPushButton::clicked, this, &LPresetList::bnCancelClick);
}

QTableWidget* LPresetList::vledPresetName() {
    if (grid_ != nullptr) return grid_;
    QWidget* group = lPresetSelect->parentWidget();
    grid_ = new QTableWidget(Rows(), 2, group);
    grid_->setObjectName(QStringLiteral("vledPresetName"));
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setColumnWidth(0, 69);
    grid_->setColumnWidth(1, 125);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setFixedSize(69 + 125 + 20, 20 * 12 + 24);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    grid_->setFont(mono);
    for (int row = 0; row < Rows(); ++row) {
        auto* key = new QTableWidgetItem;
        key->setFlags(Qt::ItemIsEnabled);  // the key column is fixed: only names are chosen
        grid_->setItem(row, 0, key);
        auto* value = new QTableWidgetItem;
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(row, 1, value);
        ShowRow(row);
    }
    // Between the caption and the buttons (which take no focus).
    column_->insertWidget(1, grid_);

    // The column does not matter: a click on a key chooses its row too.
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int row, int) { vledPresetNameSelectCell(row + 1); });
    connect(grid_, &QTableWidget::cellActivated, this,
            [this](int row, int) { vledPresetNameSelectCell(row + 1); });
    return grid_;
}

void LPresetList::setVisible(bool visible) {
    // Built before the dialog shows its children, so it shows with them.
    if (visible) vledPresetName();
    LDialogFrame::setVisible(visible);
}

int LPresetList::Rows() const {
    return recall_ ? kUserPresets + 1 : kUserPresets;
}

void LPresetList::FormShow() {
    const char* key = recall_ ? "SID_RECALL_PRESET" : "SID_SAVE_PRESET";
    setWindowTitle(LangText(key));
    lPresetSelect->setText(LangText(key));
    bnCancel->setText(LangText("SID_CANCEL"));
    QTableWidget* grid = vledPresetName();
    grid->setHorizontalHeaderLabels({LangText("SID_PST_NUM"), LangText("SID_PST_NAME")});
    // Every showing starts without a chosen row, so that any row can be chosen.
    grid->clearSelection();
    grid->setCurrentItem(nullptr);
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
    // Before the grid is built the text alone keeps the name.
    if (grid_ == nullptr) return;
    const std::size_t at = std::size_t(row) * kLineSize;
    if (QTableWidgetItem* key = grid_->item(row, 0)) key->setText(NameText(text_.substr(at, 8)));
    if (QTableWidgetItem* value = grid_->item(row, 1))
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
