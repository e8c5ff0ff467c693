#include "LLockCommon.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>
#include <algorithm>

#include "LCmd.h"
#include "LDialogHost.h"
#include "LNameCodec.h"
#include "LPassword.h"
#include "LSettings.h"
#include "LUtf8.h"

namespace ostrel::lock {

namespace {

// The password rule's upper case of a text, and the rule's encoding of it.
QString TurnedText(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    std::string turned = ostrel::PasswordUpperCase(
        std::string_view(utf8.constData(), std::size_t(utf8.size())), ostrel::GetNameCodePage());
    ostrel::WipeSecret(utf8.data(), std::size_t(utf8.size()));
    QString out = QString::fromUtf8(turned.data(), qsizetype(turned.size()));
    ostrel::WipeSecret(turned);
    return out;
}

void Encode(const QString& text, ostrel::EncodedPassword& out) {
    QByteArray utf8 = text.toUtf8();
    ostrel::EncodePassword(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                           ostrel::GetNameCodePage(), out);
    ostrel::WipeSecret(utf8.data(), std::size_t(utf8.size()));
}

ostrel::EncodedPassword::Problem ProblemOf(const QString& text) {
    ostrel::EncodedPassword password;
    Encode(text, password);
    return password.problem;
}

bool HoldsControlCharacter(const QString& text) {
    for (char32_t c : text.toUcs4())
        if (ostrel::IsControlCharacter(c)) return true;
    return false;
}

// Letters typed into a password entry become upper case as they are typed,
// by the password rule that ostrel follows too; a text the rule refuses is
// not taken, so the box never holds what OK could not send. It remembers
// why it refused the last one, for the box to say.
class PasswordValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = TurnedText(input);
        const auto problem = ProblemOf(input);
        if (problem == ostrel::EncodedPassword::Problem::None) return Acceptable;
        refused = problem;
        return Invalid;
    }
    mutable ostrel::EncodedPassword::Problem refused = ostrel::EncodedPassword::Problem::None;
};

// Why a password box refused a text, in a note just below the box, over
// whatever lies there (clicks pass through it) until the box takes a text
// the rule takes. The note is the dialog's own child, so that it may reach
// across the group the box stands in.
class RefusalNote : public QLabel {
  public:
    explicit RefusalNote(QLineEdit* edit) : QLabel(edit->window()), edit_(edit) {
        setObjectName(QStringLiteral("lblPasswordRefusal"));
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::Box);
        setMargin(2);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void Say(ostrel::EncodedPassword::Problem problem) {
        if (problem == ostrel::EncodedPassword::Problem::None) {
            hide();
            return;
        }
        setText(QString::fromStdString(
            ostrel::PasswordProblemText(problem, ostrel::GetNameCodePage())));
        // The box moves with its dialog's layout: placed when shown.
        const int margin = 8;
        const int width = std::max(parentWidget()->width() - 2 * margin, 60);
        const QPoint below = edit_->mapTo(parentWidget(), QPoint(0, edit_->height() + 2));
        setGeometry(margin, below.y(), width, heightForWidth(width));
        raise();
        show();
    }

  private:
    QLineEdit* edit_;
};

constexpr char kNoteProperty[] = "ostrelRefusalNote";

RefusalNote* NoteOf(const QLineEdit* edit) {
    return static_cast<RefusalNote*>(edit->property(kNoteProperty).value<QObject*>());
}

// Keys whose text is a control character that a box takes as a key of its
// own (Return is OK, Escape Cancel, Backspace deletes, Tab moves on).
bool IsEditingKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

// A line edit drops a typed control character without a word (its validator
// never sees it); the box says why as it does for a pasted one. Shortcuts
// (Ctrl+V, Ctrl+A, ...) are the edit's.
class ControlKeyWatch : public QObject {
  public:
    ControlKeyWatch(QLineEdit* edit, RefusalNote* note) : QObject(edit), note_(note) {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        constexpr auto shortcut = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if ((key->modifiers() & shortcut) == 0 && !IsEditingKey(key->key()) &&
            HoldsControlCharacter(key->text()))
            note_->Say(ostrel::EncodedPassword::Problem::ControlCharacter);
        return false;
    }

  private:
    RefusalNote* note_;
};

}  // namespace

LockDefaults ReadLockDefaults() {
    const LSettings settings;
    LockDefaults d;
    d.adminPassword =
        settings.Value(QStringLiteral("lock/defaultAdminPassword"), "9402").toString();
    d.userPassword = settings.Value(QStringLiteral("lock/defaultUserPassword"), "8029").toString();
    d.oneTimeCode = settings.Value(QStringLiteral("lock/oneTimeCode"), "9402").toString();
    return d;
}

void SetupPasswordEdit(QLineEdit* edit, bool masked) {
    // No length limit of the edit's own: it would cut a longer paste without
    // a word, where the rule refuses it and says why.
    auto* validator = new PasswordValidator(edit);
    edit->setValidator(validator);
    auto* note = new RefusalNote(edit);
    edit->setProperty(kNoteProperty, QVariant::fromValue<QObject*>(note));
    new ControlKeyWatch(edit, note);
    QObject::connect(edit, &QLineEdit::inputRejected, note,
                     [note, validator] { note->Say(validator->refused); });
    // A text set by the dialog (its default) is judged too; one the rule
    // takes ends the note.
    QObject::connect(edit, &QLineEdit::textChanged, note,
                     [note](const QString& text) { note->Say(ProblemOf(text)); });
    edit->setAlignment(Qt::AlignCenter);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhPreferUppercase);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    edit->setContextMenuPolicy(Qt::NoContextMenu);  // no copy of a password
}

bool BoxHoldsAPassword(QLineEdit* edit) {
    const auto problem = ProblemOf(edit->text());
    if (problem == ostrel::EncodedPassword::Problem::None) return true;
    if (RefusalNote* note = NoteOf(edit)) note->Say(problem);
    return false;
}

PasswordCode PasswordBytes(const QString& text) {
    ostrel::EncodedPassword password;
    Encode(text, password);
    return password.bytes;
}

void Send(const LCmd& packet, bool urgent) {
    if (dialogHost != nullptr) dialogHost->SendCmd(packet, urgent);
}

std::uint8_t DeviceId() {
    return dialogHost != nullptr ? dialogHost->GetDeviceId() : 1;
}

void SendEndCommand() {
    if (dialogHost != nullptr) dialogHost->SendEndCommand();
}

void StartDisconnect() {
    if (dialogHost != nullptr) dialogHost->StartDisconnect();
}

}  // namespace ostrel::lock
