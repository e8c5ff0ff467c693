#include "FNetworkSetup.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <charconv>
#include <optional>
#include <utility>

#include "LVclControls.h"

TfmNetworkSetup* fmNetworkSetup = nullptr;

namespace {

// Silver: the colour of a box that takes no input.
const QColor kSilver(192, 192, 192);
// The text of such a box: greyed, yet it reads on silver (about 5.7:1; the
// style's own disabled text, near white, does not).
const QColor kClosedText(64, 64, 64);

// The box's number; nothing when it holds none (the box is empty).
std::optional<int> BoxValue(const QLineEdit* box) {
    const QByteArray text = box->text().toLatin1();
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.isEmpty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void SetBoxColour(QLineEdit* box, bool open) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base,
               open ? box->style()->standardPalette().color(QPalette::Base) : kSilver);
    p.setColor(QPalette::Disabled, QPalette::Text, kClosedText);
    box->setPalette(p);
}

}  // namespace

LNumberBox::LNumberBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setMaxLength(3);
    setAlignment(Qt::AlignCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this));
}

void LNumberBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Back from the visit: the text and its cursor as they were.
    if (std::exchange(away_, false) && !ostrel::LeavesTheControl(event->reason())) return;
    // At once, for keys that follow at once; and once more after the line
    // edit's own queued update, which can drop the selection again, unless
    // keys have come (or the cursor was placed) meanwhile: they are never
    // selected again. A mouse press places the cursor after this and selects
    // again (mousePressEvent).
    selectAll();
    QTimer::singleShot(0, this, [this, epoch = ++selectionEpoch_] {
        if (epoch == selectionEpoch_ && window()->focusWidget() == this) selectAll();
    });
}

void LNumberBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!ostrel::LeavesTheControl(event->reason())) {
        // Away for a while: the box stays as it is. (Closing the window
        // takes the focus so too; showing it again enters the box afresh, as
        // the dialog hands its focus box a Tab on every showing.)
        away_ = true;
        return;
    }
    justEntered_ = false;
    if (onExit) onExit();
}

void LNumberBox::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    selectAll();
}

void LNumberBox::Enter(bool selectAllText) {
    setFocus(Qt::OtherFocusReason);
    if (selectAllText) {
        selectAll();
    } else {
        ++selectionEpoch_;
        deselect();
        setCursorPosition(static_cast<int>(text().size()));
    }
}

void LNumberBox::EnterByKey() {
    Enter(true);
    justEntered_ = true;
}

void LNumberBox::Paste() {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (onPaste && onPaste(pasted)) return;
    paste();
}

void LNumberBox::keyPressEvent(QKeyEvent* event) {
    ++selectionEpoch_;
    const bool justEntered = std::exchange(justEntered_, false);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onEnterKey) onEnterKey();
        return;  // Enter does not close the dialog
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    // The keypad's decimal key gives a comma under some keyboard layouts.
    const bool dot =
        event->text() == QLatin1String(".") ||
        (event->modifiers() & Qt::KeypadModifier && event->text() == QLatin1String(","));
    if (next != nullptr && dot) {
        if (!justEntered && !text().isEmpty()) next->EnterByKey();
        return;
    }
    if (previous != nullptr && event->key() == Qt::Key_Backspace && text().isEmpty()) {
        previous->Enter(false);
        return;
    }
    const qsizetype before = text().size();
    QLineEdit::keyPressEvent(event);
    const bool digit = event->text().size() == 1 && event->text().front().isDigit();
    if (next != nullptr && digit && before < maxLength() && text().size() == maxLength() &&
        cursorPosition() == maxLength()) {
        next->EnterByKey();
    }
}

void LNumberBox::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's Paste takes a whole address as the keys do.
    QMenu* menu = createStandardContextMenu();
    // The item is known by the shortcut its text shows (its words are translated).
    const QString pasteKeys =
        '\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* item : menu->actions()) {
        if (!item->text().endsWith(pasteKeys)) continue;
        item->disconnect();
        connect(item, &QAction::triggered, this, [this] { Paste(); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

TfmNetworkSetup::TfmNetworkSetup(LNetworkSetupHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName("fmNetworkSetup");
    setWindowTitle("Setting ID and IP");
    setFixedSize(280, 220);
    setModal(true);

    gbIdSetting = new QGroupBox(this);
    gbIdSetting->setObjectName("gbIdSetting");
    gbIdSetting->setGeometry(10, 8, 260, 56);
    lbMessage = new QLabel(gbIdSetting);
    lbMessage->setObjectName("lbMessage");
    lbMessage->setGeometry(20, 24, 80, 20);
    edId = new LNumberBox("1", gbIdSetting);
    edId->setObjectName("edId");
    edId->setGeometry(110, 22, 48, 22);
    edId->onEnterKey = [this] { edIdKeyPress(); };
    edId->onExit = [this] { edIdExit(); };

    gbIpSetting = new QGroupBox(this);
    gbIpSetting->setObjectName("gbIpSetting");
    gbIpSetting->setGeometry(10, 70, 260, 100);
    // Closed while connected, the group still reads as its boxes do: the
    // style's disabled text (its title; the dots between the boxes) is all
    // but lost on the dialog's ground.
    QPalette closed = gbIpSetting->palette();
    closed.setColor(QPalette::Disabled, QPalette::WindowText, kClosedText);
    gbIpSetting->setPalette(closed);
    static constexpr const char* kStart[4] = {"192", "168", "1", "101"};
    for (int i = 0; i < 4; ++i) {
        edIp[i] = new LNumberBox(kStart[i], gbIpSetting);
        edIp[i]->setObjectName(QString("edIp%1").arg(i + 1));
        edIp[i]->setGeometry(20 + i * 58, 24, 44, 22);
        edIp[i]->onEnterKey = [this, i] { edIpKeyPress(i); };
        edIp[i]->onExit = [this, i] { edIpExit(i); };
        edIp[i]->onPaste = [this](const QString& text) { return PasteAddress(text); };
        if (i > 0) {
            edIp[i]->previous = edIp[i - 1];
            edIp[i - 1]->next = edIp[i];
            auto* dot = new QLabel(".", gbIpSetting);
            dot->setGeometry(20 + i * 58 - 10, 26, 8, 20);
        }
    }
    rbManualSetting = new QRadioButton(gbIpSetting);
    rbManualSetting->setObjectName("rbManualSetting");
    rbManualSetting->setGeometry(20, 60, 110, 20);
    rbManualSetting->setChecked(true);
    rbManualSetting->hide();
    rbAutoSetting = new QRadioButton(gbIpSetting);
    rbAutoSetting->setObjectName("rbAutoSetting");
    rbAutoSetting->setGeometry(140, 60, 110, 20);
    rbAutoSetting->hide();
    connect(rbManualSetting, &QRadioButton::clicked, this, [this] { rbManualSettingClick(); });
    connect(rbAutoSetting, &QRadioButton::clicked, this, [this] { rbAutoSettingClick(); });

    bnSet = new QPushButton("Set", this);
    bnSet->setObjectName("bnSet");
    bnSet->setGeometry(50, 180, 80, 28);
    bnExit = new QPushButton("Exit", this);
    bnExit->setObjectName("bnExit");
    bnExit->setGeometry(150, 180, 80, 28);
    // Like the bitmap buttons they stand for, the buttons take no focus: Set
    // reads the boxes as typed, without the clamp of leaving a box.
    for (QPushButton* b : {bnSet, bnExit}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    connect(bnSet, &QPushButton::clicked, this, [this] { bnSetClick(); });
    connect(bnExit, &QPushButton::clicked, this, [this] { bnExitClick(); });
}

std::string TfmNetworkSetup::EnglishText(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
        {"SID_SET_NETWORK", "Setting ID/IP"},
        {"SID_INPUT_ID", " Input ID Number"},
        {"SID_NUMBER", "Number :"},
        {"SID_IP_ADDRESS", " Input IP Address"},
        {"SID_MANU_NETWORK", "Manual Setting"},
        {"SID_AUTO_NETWORK", "Auto Setting"},
        {"SID_SET", "Set"},
        {"SID_EXIT", "Exit"},
        {"SID_ID_NUMBER_ERROR", "ID Setting Error"},
    };
    for (const auto& [k, text] : kTexts) {
        if (k == key) return std::string(text);
    }
    return std::string(key);
}

void TfmNetworkSetup::showEvent(QShowEvent* event) {
    const netd::Ipv4 a = host_.GetIpAddress();
    for (int i = 0; i < 4; ++i) edIp[i]->setText(QString::number(a[i]));
    auto text = [this](std::string_view key) {
        return QString::fromStdString(host_.LangString(key));
    };
    setWindowTitle(text("SID_SET_NETWORK"));
    gbIdSetting->setTitle(text("SID_INPUT_ID"));
    lbMessage->setText(text("SID_NUMBER"));
    gbIpSetting->setTitle(text("SID_IP_ADDRESS"));
    rbManualSetting->setText(text("SID_MANU_NETWORK"));
    rbAutoSetting->setText(text("SID_AUTO_NETWORK"));
    bnSet->setText(text("SID_SET"));
    bnExit->setText(text("SID_EXIT"));
    if (QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TfmNetworkSetup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        bnExit->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmNetworkSetup::ShowIpAddress() {
    const netd::Ipv4 a = host_.GetIpAddress();
    for (int i = 0; i < 4; ++i) edIp[i]->setText(QString::number(a[i]));
    host_.SetClientAddress(AddressText());
}

std::string TfmNetworkSetup::AddressText() const {
    netd::Ipv4 a{};
    for (int i = 0; i < 4; ++i) {
        a[i] = static_cast<std::uint8_t>(BoxValue(edIp[i]).value_or(0) % 256);
    }
    return netd::IpText(a);
}

bool TfmNetworkSetup::PasteAddress(const QString& text) {
    const std::optional<netd::Ipv4> a = netd::ParseIp(text.trimmed().toStdString());
    if (!a) return false;
    for (int i = 0; i < 4; ++i) edIp[i]->setText(QString::number((*a)[i]));
    return true;
}

void TfmNetworkSetup::SetBoxesOpen(bool open, bool includeId) {
    for (LNumberBox* box : edIp) {
        box->setEnabled(open);
        SetBoxColour(box, open);
    }
    if (includeId) {
        edId->setEnabled(open);
        SetBoxColour(edId, open);
    }
}

void TfmNetworkSetup::Prepare(bool online) {
    gbIpSetting->setEnabled(!online);
    rbManualSetting->setEnabled(!online);
    rbAutoSetting->setEnabled(!online);
    if (online) {
        SetBoxesOpen(false, true);
    } else if (rbManualSetting->isChecked()) {
        SetBoxesOpen(true, true);
    }
}

void TfmNetworkSetup::rbManualSettingClick() {
    SetBoxesOpen(true, false);
}

void TfmNetworkSetup::rbAutoSettingClick() {
    SetBoxesOpen(false, false);
}

void TfmNetworkSetup::edIdExit() {
    const std::optional<int> v = BoxValue(edId);
    if (v && *v > kMaxId) edId->setText(QString::number(kMaxId));
    if (v && *v < 1) edId->setText("1");
    edId->selectAll();
}

void TfmNetworkSetup::edIdKeyPress() {
    edIdExit();
}

void TfmNetworkSetup::edIpExit(int box) {
    const std::optional<int> v = BoxValue(edIp[box]);
    if (v && *v > 255) edIp[box]->setText("255");
    edIp[box]->selectAll();
}

void TfmNetworkSetup::edIpKeyPress(int box) {
    edIpExit(box);
}

void TfmNetworkSetup::bnSetClick() {
    if (!gbIdSetting->isEnabled()) {
        close();
        return;
    }
    bool changed = false;
    const std::optional<int> id = BoxValue(edId);
    if (!id || *id < 1 || *id > kMaxId) {
        // An empty box counts as a wrong ID: the same message, nothing applied.
        host_.ShowInformation("SID_ID_NUMBER_ERROR");
        edId->setText(QString::number(host_.GetDeviceId()));
        if (!id) return;
    } else {
        host_.SetDeviceId(*id);
        changed = true;
    }
    if (rbManualSetting->isChecked() && !host_.IsConnected()) {
        netd::Ipv4 a{};
        for (int i = 0; i < 4; ++i) {
            const std::optional<int> v = BoxValue(edIp[i]);
            if (!v) {
                // Nothing to read: say which input is missing and keep the address.
                host_.ShowInformation("SID_IP_ADDRESS");
                edIp[i]->setFocus();
                return;
            }
            a[i] = static_cast<std::uint8_t>(*v % 256);
        }
        const std::string text = netd::IpText(a);
        host_.SetClientAddress(text);
        host_.SetIpAddress(a);
        host_.ShowIpText("IP : " + text);
        changed = true;
    }
    if (changed) close();
}

void TfmNetworkSetup::bnExitClick() {
    edId->setText(QString::number(host_.GetDeviceId()));
    close();
}
