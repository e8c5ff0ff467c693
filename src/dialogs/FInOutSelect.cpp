/*
 * Builds the interface selection window from three group boxes of drop-downs: input pairs, output
 * pairs and Dante output pairs. AddList tags each list with its group (stored in the "HelpContext"
 * property) and its pair (the tag). All lists share one handler, cbInABSelChange, which passes the
 * group's key, the pair and the chosen index to the dialog host and then updates the matching
 * label on the main window. At each FormShow, danteAvailable decides the window height, the Exit
 * button's top, whether the Dante group shows and whether the input lists offer "Dante".
 */
#include "FInOutSelect.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "LCmd.h"
#include "LDialogHost.h"
#include "LVclControls.h"

TfmInOutSelect* fmInOutSelect = nullptr;

namespace {

// The property under which AddList stores the group: 0 inputs, 1 outputs, 2 Dante. The handler
// reads it back to pick a key from kKeys.
constexpr const char* kHelpContext = "HelpContext";  // the list's group
constexpr int kWidth = 300;
constexpr int kRowHeight = 30;

// Index 0 is analog and 1 is AES/EBU. The input lists may add "Dante" at index 2, and
// UpdateMainInterfaceLabel depends on this order.
const QStringList kAnalogDigital{QStringLiteral("Analog"), QStringLiteral("AES/EBU")};

}  // namespace

TfmInOutSelect::TfmInOutSelect(QWidget* parent) : LDialogFrame(TitleBar::CloseBox, parent) {
    setObjectName(QStringLiteral("fmInOutSelect"));
    setWindowTitle(QStringLiteral("In/Out Select"));
    // Starts at the Dante height because danteAvailable starts at 1; FormShow resizes on each
    // showing.
    setFixedSize(kWidth, kHeightDante);

    // The group boxes and labels keep these texts in every language.
    gbInSelect = MakeGroupBox("gbInSelect", this);
    gbInSelect->setTitle(QStringLiteral("In Select"));
    gbInSelect->setGeometry(24, 12, kWidth - 48, 88);
    cbInABSel = AddList(gbInSelect, "cbInABSel", "InA/B", 0, 0, 0, kAnalogDigital);
    cbInCDSel = AddList(gbInSelect, "cbInCDSel", "InC/D", 0, 1, 1, kAnalogDigital);

    gbOutSelect = MakeGroupBox("gbOutSelect", this);
    gbOutSelect->setTitle(QStringLiteral("Out Select"));
    gbOutSelect->setGeometry(24, 108, kWidth - 48, 140);
    cbOut12Sel = AddList(gbOutSelect, "cbOut12Sel", "Out1/2", 1, 0, 0, kAnalogDigital);
    cbOut34Sel = AddList(gbOutSelect, "cbOut34Sel", "Out3/4", 1, 1, 1, kAnalogDigital);
    cbOut56Sel = AddList(gbOutSelect, "cbOut56Sel", "Out5/6", 1, 2, 2, kAnalogDigital);
    cbOut78Sel = AddList(gbOutSelect, "cbOut78Sel", "Out7/8", 1, 3, 3, kAnalogDigital);

    gbDanteOutSelect = MakeGroupBox("gbDanteOutSelect", this);
    gbDanteOutSelect->setTitle(QStringLiteral("Dante Out Select"));
    gbDanteOutSelect->setGeometry(24, 256, kWidth - 48, 80);
    cbDanteOut12 = AddList(gbDanteOutSelect, "cbDanteOut12", "Dante1/2", 2, 0, 0,
                           {QStringLiteral("Output1/2"), QStringLiteral("Output5/6")});
    cbDanteOut34 = AddList(gbDanteOutSelect, "cbDanteOut34", "Dante3/4", 2, 1, 1,
                           {QStringLiteral("Output3/4"), QStringLiteral("Output7/8")});
    // Puts "Dante" into the input lists at once when it is available, then starts both lists on
    // Analog.
    RefillInputList(cbInABSel);
    RefillInputList(cbInCDSel);
    cbInABSel->setCurrentIndex(0);
    cbInCDSel->setCurrentIndex(0);

    bnExit = MakeButton("bnExit", this);
    // Centred: (300 - 105) / 2 = 97 pixels from the left.
    bnExit->setGeometry((kWidth - 105) / 2, kExitTopDante, 105, 30);
    connect(bnExit, &QPushButton::clicked, this, &TfmInOutSelect::bnExitClick);
}

QComboBox* TfmInOutSelect::AddList(QGroupBox* group, const char* name, const char* label,
                                   int helpContext, int tag, int row, const QStringList& items) {
    auto* caption = new QLabel(QString::fromLatin1(label), group);
    // name + 2 skips the two-letter prefix, so "cbInABSel" gives the caption "lbInABSel".
    caption->setObjectName(QStringLiteral("lb") + QString::fromLatin1(name + 2));
    // Rows are 30 pixels apart from a top of 22, so row 3 sits at 112.
    caption->setGeometry(20, 22 + row * kRowHeight, 70, 22);
    auto* list = new QComboBox(group);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    list->setGeometry(100, 22 + row * kRowHeight, 120, 22);
    list->setProperty(kHelpContext, helpContext);
    ostrel::SetTag(list, tag);
    // activated is emitted only for a user's choice, not for setCurrentIndex, so the refills in
    // FormShow send nothing.
    connect(list, &QComboBox::activated, this, [this, list] { cbInABSelChange(list); });
    return list;
}

// The input lists offer "Dante" only with the Dante option. The list is
// refilled on every showing; it keeps the choice it showed when that choice
// is still offered, else it shows the old text with no entry chosen.
void TfmInOutSelect::RefillInputList(QComboBox* list) {
    // Read before clear(), which drops both the index and the text.
    const int index = list->currentIndex();
    const QString text = list->currentText();
    list->clear();
    list->addItems(kAnalogDigital);
    if (danteAvailable != 0) list->addItem(QStringLiteral("Dante"));
    // The placeholder shows only while no entry is chosen. Example: Dante was chosen (index 2) and
    // the option is now gone. The count is 2, 2 is not below 2, so the index becomes -1 and
    // "Dante" remains as grey text.
    list->setPlaceholderText(text);
    list->setCurrentIndex(index < list->count() ? index : -1);
}

void TfmInOutSelect::FormShow() {
    setWindowTitle(LangText("SID_IN_OUT_SELECT"));
    bnExit->setText(LangText("SID_EXIT"));
    const bool dante = danteAvailable != 0;
    // 425 pixels with the Dante group, 335 without it.
    setFixedSize(kWidth, dante ? kHeightDante : kHeightNoDante);
    bnExit->move(bnExit->x(), dante ? kExitTopDante : kExitTopNoDante);
    gbDanteOutSelect->setVisible(dante);
    RefillInputList(cbInABSel);
    RefillInputList(cbInCDSel);
}

void TfmInOutSelect::cbInABSelChange(QObject* sender) {
    auto* list = qobject_cast<QComboBox*>(sender);
    if (list == nullptr) return;
    // The group comes from the property, the pair from the tag, and the selection is the newly
    // chosen index.
    const int group = list->property(kHelpContext).toInt();
    const int pair = ostrel::GetTag(list);
    const int selection = list->currentIndex();
    // Sent even while the main window is loading: the interface is not a
    // model value.
    static constexpr const char* kKeys[] = {"interface.in.#", "interface.out.#",
                                            "interface.dante.#"};
    // Only groups 0..2 can index kKeys. Any other group sends nothing, yet still reaches the label
    // update, which ignores it.
    if (ostrel::LDialogHost* host = ostrel::dialogHost; host && group >= 0 && group < 3)
        host->EditUnitSetting(kKeys[group], pair, selection);
    UpdateMainInterfaceLabel(group, pair, selection);
}

void TfmInOutSelect::UpdateMainInterfaceLabel(int group, int pair, int selection) {
    QString name;
    // Only input pairs 0..1 and output pairs 0..3 have labels. For example, group 0 pair 1 looks
    // up "lbSelDigitalIn2". The Dante group returns here.
    if (group == 0 && (pair == 0 || pair == 1)) {
        name = QStringLiteral("lbSelDigitalIn%1").arg(pair + 1);
    } else if (group == 1 && pair >= 0 && pair <= 3) {
        name = QStringLiteral("lbSelDigitalOut%1").arg(pair + 1);
    } else {
        return;
    }
    QLabel* label = ostrel::dialogHost != nullptr ? ostrel::dialogHost->MainLabel(name) : nullptr;
    if (label == nullptr) return;
    // Selection 0 (analog) hides the label. For inputs, 1 shows "AES/EBU" and 2 shows "Dante";
    // outputs show "AES/EBU" for any nonzero choice.
    const bool shown = selection != 0;
    // Hiding leaves the text as it was. The label sits on a small black
    // panel of its own, which shows with it.
    if (shown)
        label->setText(group == 0 && selection != 1 ? QStringLiteral("Dante")
                                                    : QStringLiteral("AES/EBU"));
    label->setVisible(shown);
    if (QWidget* panel = label->parentWidget()) panel->setVisible(shown);
}
