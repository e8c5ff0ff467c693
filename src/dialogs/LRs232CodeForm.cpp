/*
 * Builds a fixed-size dialog that composes an RS-232 command code in a read-only line. Each row's
 * value lists lie on one another at the same geometry, are kept in lists_ by object name, and the
 * chosen type brings one per row to the front. cbTypeChange writes the whole code from the type
 * and ID. The other handlers only splice digits into that code at the positions given by the
 * CodeList entries, so the code must already hold its frame.
 */
#include "LRs232CodeForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "LVclControls.h"

using namespace ostrel::rs232;

namespace {

// Row r lies at kRowTop + r * kRowStep: row 0 at 26, row 1 at 62, row 2 at 98.
constexpr int kListLeft = 96, kListWidth = 236, kRowTop = 26, kRowStep = 36;

QLabel* MakeLabel(const char* name, const char* text, QWidget* parent, QRect r) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

}  // namespace

LRs232CodeForm::LRs232CodeForm(Language language, const char* objectName, QWidget* parent)
    : LDialogFrame(TitleBar::CloseBox, parent) {
    const Captions& text = CaptionsOf(language);
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(QString::fromUtf8(text.window));
    setFixedSize(392, 426);

    gbCommand = MakeGroupBox("gbCommand", this);
    gbCommand->setTitle(QString::fromUtf8(text.gbCommand));
    gbCommand->setGeometry(16, 14, 360, 96);
    lbType = MakeLabel("lbType", text.lbType, gbCommand, {16, kRowTop, 76, 22});
    cbType = new QComboBox(gbCommand);
    cbType->setObjectName(QStringLiteral("cbType"));
    for (const CodeType& t : kCodeTypes)
        cbType->addItem(QString::fromUtf8(language == Language::English ? t.english : t.chinese));
    cbType->setGeometry(kListLeft, kRowTop, kListWidth, 22);
    connect(cbType, &QComboBox::activated, this, [this] { cbTypeChange(); });
    lbId = MakeLabel("lbId", text.lbId, gbCommand, {16, kRowTop + kRowStep, 76, 22});

    gbParameter = MakeGroupBox("gbParameter", this);
    gbParameter->setTitle(QString::fromUtf8(text.gbParameter));
    gbParameter->setGeometry(16, 122, 360, 140);
    for (int r = 0; r < 3; ++r) {
        lbValue[static_cast<std::size_t>(r)] =
            MakeLabel(QStringLiteral("lbValue%1").arg(r + 1).toLatin1().constData(),
                      text.lbValue[r], gbParameter, {16, kRowTop + r * kRowStep, 76, 22});
    }

    // The value lists of a row lie on each other; the type brings one to
    // the front, which covers the rest.
    for (const CodeList& def : CodeLists()) {
        QWidget* parent = def.row == 0 ? gbCommand : gbParameter;
        const int row = def.row == 0 ? 1 : def.row - 1;
        auto* list = new QComboBox(parent);
        list->setObjectName(QString::fromLatin1(def.name));
        for (const std::string& item : def.Items(language))
            list->addItem(QString::fromStdString(item));
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
        // ID-row lists are 80 wide; the others span the full list width.
        list->setGeometry(kListLeft, kRowTop + row * kRowStep, def.row == 0 ? 80 : kListWidth, 22);
        lists_.insert(list->objectName(), list);
        // A list that writes no digits is still stored, so BringToFront and FrontList can find it.
        if (def.position == 0) continue;  // nothing to choose: no handler
        // cbId is taken from the map entry just inserted under its object name.
        if (list == List("cbId")) {
            cbId = list;
            connect(list, &QComboBox::activated, this, [this] { cbIdChange(); });
        } else if (def.name == std::string_view("cb1InOutSel")) {
            connect(list, &QComboBox::activated, this, [this] { cb1InOutSelChange(); });
        } else if (def.name == std::string_view("cb1FactoryUserSel")) {
            connect(list, &QComboBox::activated, this, [this] { cb1FactoryUserSelChange(); });
        } else {
            // Every other list writes its index through ValueListChange.
            connect(list, &QComboBox::activated, this, [this, list] { ValueListChange(list); });
        }
    }
    cbId->setMaxVisibleItems(16);
    List("cb2Volume")->setMaxVisibleItems(16);

    gbMatrix = MakeGroupBox("gbMatrix", gbParameter);
    gbMatrix->setGeometry(kListLeft, kRowTop + kRowStep - 4, kListWidth, 2 * kRowStep);
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(QStringLiteral("In%1").arg(i + 1), gbMatrix);
        box->setObjectName(QStringLiteral("ckb2In%1").arg(i + 1));
        // Two rows of four boxes: In1 to In4 at y 8, In5 to In8 at y 36, with x = 8 + 56 * column.
        box->setGeometry(8 + (i % 4) * 56, 8 + (i / 4) * 28, 52, 22);
        // The tag is the bit (0 to 7) that ckb2In1Click sets in inputMask_.
        ostrel::SetTag(box, i);
        connect(box, &QCheckBox::clicked, this, [this, box] { ckb2In1Click(box); });
        ckb2In[static_cast<std::size_t>(i)] = box;
    }
    gbMatrix->hide();

    lbRemoteCtrl = MakeLabel("lbRemoteCtrl", text.lbRemoteCtrl, this, {16, 280, 360, 22});
    edRemoteCtrl =
        new QLineEdit(QString::fromLatin1(kInitialCode.data(), kInitialCode.size()), this);
    edRemoteCtrl->setObjectName(QStringLiteral("edRemoteCtrl"));
    edRemoteCtrl->setReadOnly(true);
    edRemoteCtrl->setFocusPolicy(Qt::NoFocus);  // no tab stop
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(20);
    mono.setBold(true);
    edRemoteCtrl->setFont(mono);
    edRemoteCtrl->setAlignment(Qt::AlignCenter);
    edRemoteCtrl->setGeometry(16, 306, 360, 36);
    lbInformation = MakeLabel("lbInformation", text.lbInformation, this, {16, 360, 360, 22});
    for (QLabel* l : {lbRemoteCtrl, lbInformation})
        l->setStyleSheet(QStringLiteral("color: white;"));

    // The design's selections: Gain Control, ID 1, every value 0.
    const CodeType& first = kCodeTypes[0];
    // Only the stacking is set here; the code line keeps kInitialCode until a handler runs.
    for (const char* name : {first.row1, first.row2, first.row3}) BringToFront(name);
}

QComboBox* LRs232CodeForm::FrontList(int row) const {
    if (row < 1 || row > 3) return nullptr;
    // Hit-tests the middle of the row. For row 2 that is (214, 73). childAt may return a part
    // inside the combo box, so the loop climbs to it; rows outside 1 to 3 give nullptr.
    const QPoint at(kListLeft + kListWidth / 2, kRowTop + (row - 1) * kRowStep + 11);
    QWidget* w = gbParameter->childAt(at);
    while (w != nullptr && qobject_cast<QComboBox*>(w) == nullptr) w = w->parentWidget();
    return qobject_cast<QComboBox*>(w);
}

QString LRs232CodeForm::Code() const {
    return edRemoteCtrl->text();
}

void LRs232CodeForm::BringToFront(const char* name) {
    QComboBox* front = List(QString::fromLatin1(name));
    if (front == nullptr) return;
    // Every list sharing the row loses focus first; the front one then takes StrongFocus and is
    // raised to cover the rest. An unknown name returns before this.
    const CodeList* def = FindCodeList(name);
    // Only the front list of a row takes the focus: the covered ones are not
    // reachable by the tab key either.
    for (const CodeList& other : CodeLists())
        if (other.row == def->row)
            List(QString::fromLatin1(other.name))->setFocusPolicy(Qt::NoFocus);
    front->setFocusPolicy(Qt::StrongFocus);
    front->raise();
}

void LRs232CodeForm::SetIndex(const char* name, int index) {
    if (QComboBox* l = List(QString::fromLatin1(name))) l->setCurrentIndex(index);
}

void LRs232CodeForm::CallChange(const char* name) {
    if (QComboBox* l = List(QString::fromLatin1(name))) ValueListChange(l);
}

void LRs232CodeForm::WriteDigits(int position, const std::string& digits) {
    // Works on the current text, so digits written earlier by other handlers survive.
    edRemoteCtrl->setText(
        QString::fromStdString(SpliceCode(Code().toStdString(), position, digits)));
}

void LRs232CodeForm::cbTypeChange() {
    // Read before the resets. The ID is the list index plus one, because the first entry is ID 1.
    const std::string id = HexByte(cbId->currentIndex() + 1);
    for (const CodeList& def : CodeLists())
        if (def.resetByType) SetIndex(def.name, 0);
    gbMatrix->lower();
    gbMatrix->hide();
    const int index = cbType->currentIndex();
    // An index outside kCodeTypes returns after the resets and leaves the old code in place.
    if (index < 0 || index >= static_cast<int>(kCodeTypes.size())) return;
    const CodeType& type = kCodeTypes[static_cast<std::size_t>(index)];
    for (const char* name : {type.row1, type.row2, type.row3}) BringToFront(name);
    // The whole code is rewritten: the "7B7D" header, the ID, the type byte, zeros for the value
    // digits, and the "7D7B" trailer.
    edRemoteCtrl->setText(QString::fromStdString("7B7D" + id + HexByte(type.byte) + "0000007D7B"));
}

void LRs232CodeForm::cbIdChange() {
    WriteDigits(kIdPosition, HexByte(cbId->currentIndex() + 1));
}

void LRs232CodeForm::cb1InOutSelChange() {
    // These resets run no handlers. The two CallChange calls below then write index 0 of the two
    // row-3 lists into the code.
    for (const char* name : {"cb2InChSel", "cb2OutChSel", "cb3IncDecSel", "cb2Gain", "cb2MuteSel"})
        SetIndex(name, 0);
    CallChange("cb3IncDecSel");
    SetIndex("cb3MuteSel", 0);
    CallChange("cb3MuteSel");
    const int index = List("cb1InOutSel")->currentIndex();
    BringToFront(index == 0 ? "cb2InChSel" : "cb2OutChSel");
    CallChange("cb2InChSel");
    // The in/out choice (0 or 1) goes into the first value field.
    WriteDigits(kValuePosition[1], HexByte(index));
}

void LRs232CodeForm::cb1FactoryUserSelChange() {
    SetIndex("cb2PresetSel", 0);
    const int index = List("cb1FactoryUserSel")->currentIndex();
    BringToFront(index == 0 ? "cb2F00Sel" : "cb2PresetSel");
    // The factory preset F00 and user preset U01 both write 00.
    CallChange("cb2PresetSel");
    WriteDigits(kValuePosition[1], HexByte(index));
}

void LRs232CodeForm::ValueListChange(QComboBox* list) {
    const CodeList* def = FindCodeList(list->objectName().toStdString());
    if (def == nullptr || def->position == 0) return;
    const int index = list->currentIndex();
    // Four-digit fields take HexWord, the others HexByte. A list with position 0 or no definition
    // writes nothing.
    WriteDigits(def->position, def->digits == 4 ? HexWord(index) : HexByte(index));
}

void LRs232CodeForm::ckb2In1Click(QObject* sender) {
    auto* box = qobject_cast<QCheckBox*>(sender);
    if (box == nullptr) return;
    const int bit = ostrel::GetTag(box);
    if (box->isChecked())
        inputMask_ |= static_cast<std::uint16_t>(1u << bit);
    else
        inputMask_ &= static_cast<std::uint16_t>(~(1u << bit));
    // The mask keeps every box's bit between clicks; with In1 and In3 checked it is 0b101 = 5,
    // written as a word into the second value field.
    WriteDigits(kValuePosition[2], HexWord(inputMask_));
}
