// The language of the main window: the lookup every window uses, the caption
// pass over the main window's controls and the language menu.
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QTranslator>
#include <vector>

#include "FMain.h"
#include "LLanguage.h"
#include "MyPEQType10.h"

namespace {

// How a control's caption is chosen.
enum class CaptionKind {
    Plain,      // the key's text
    Online,     // key while online, else altKey
    Down,       // key while the button is down, else altKey
    PeqEditor,  // the band editor's type and bypass texts
};

struct Caption {
    QString name;
    const char* key;
    const char* altKey = nullptr;
    CaptionKind kind = CaptionKind::Plain;
};

constexpr const char* kInputSuffixes[] = {"A", "B", "C", "D"};
constexpr const char* kOutputSuffixes[] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// One row of the per-channel captions: the name prefixes for an input and
// for an output channel (nullptr: that kind of channel has no such control).
struct ChannelRow {
    const char* inputPrefix;
    const char* outputPrefix;
    const char* key;
    const char* altKey = nullptr;
    CaptionKind kind = CaptionKind::Plain;
};

// In the order of the pass; names are prefix + channel suffix.
const ChannelRow kChannelRows[] = {
    {"lbFftParamIn", "lbFftParamOut", "SID_PARAM_KEY"},
    {"lbGainIn", "lbGainOut", "SID_GAIN"},
    {"rzbMuteIn", "rzbMuteOut", "SID_MUTE"},
    {"rzbPhaseIn", "rzbPhaseOut", "SID_PHASE_ON", "SID_PHASE_OFF", CaptionKind::Down},
    {"lbEqParamIn", "lbEqParamOut", "SID_EQ_PARAM"},
    {"lbEqFreqIn", "lbEqFreqOut", "SID_EQ_FREQ"},
    {"lbEqBwIn", "lbEqBwOut", "SID_EQ_BW"},
    {"lbEqGainIn", "lbEqGainOut", "SID_EQ_GAIN"},
    {"lbEqIn", nullptr, "SID_IN_EQ_PARAM_TITLE"},
    {nullptr, "lbEqOut", "SID_EQ_PARAM_TITLE"},
    {"lbLowCutFreqIn", "lbLowCutFreqOut", "SID_HPF"},
    {"lbLowCutSlopIn", "lbLowCutSlopOut", "SID_HLP_SLOP"},
    {"rzbLowCutBypassIn", "rzbLowCutBypassOut", "SID_HLP_BYPASS"},
    {"lbHighCutFreqIn", "lbHighCutFreqOut", "SID_LPF"},
    {"lbHighCutSlopIn", "lbHighCutSlopOut", "SID_HLP_SLOP"},
    {"rzbHighCutBypassIn", "rzbHighCutBypassOut", "SID_HLP_BYPASS"},
    {nullptr, "lbModeOut", "SID_DEQ_MODE"},
    {nullptr, "lbFirLowCutOut", "SID_HPF"},
    {nullptr, "lbFirHighCutOut", "SID_LPF"},
    {nullptr, "lbFirTypeOut", "SID_DEQ_TYPE"},
    {nullptr, "lbFirWinOut", "SID_FIR_WIN"},
    {nullptr, "lbFirTapsOut", "SID_FIR_TAPS"},
    {"lbFirBypassIn", "lbFirBypassOut", "SID_HLP_BYPASS"},
    {"lbShowFirTapsIn", "lbShowFirTapsOut", "SID_FIR_TAPS"},
    {"lbShowFirNameIn", "lbShowFirNameOut", "SID_FIR_NAME"},
    {"lbGateThresholdIn", "lbLimitThresholdOut", "SID_COMP_THRESHOLD"},
    {"lbCompThresholdIn", nullptr, "SID_COMP_THRESHOLD"},
    {"lbGateAttackIn", "lbLimitAttackOut", "SID_COMP_ATTACK"},
    {"lbCompAttackIn", nullptr, "SID_COMP_ATTACK"},
    {"lbGateReleaseIn", "lbLimitReleaseOut", "SID_COMP_RELEASE"},
    {"lbCompReleaseIn", nullptr, "SID_COMP_RELEASE"},
    {"lbGateRatioIn", "lbLimitRatioOut", "SID_COMP_RATIO"},
    {"lbCompRatioIn", nullptr, "SID_COMP_RATIO"},
    {"lbCompKneeIn", "lbLimitKneeOut", "SID_COMP_KNEE"},
    {"lbCompEqFreqIn", nullptr, "SID_EQ_FREQ"},
    {"lbCompEqTypeIn", nullptr, "SID_DEQ_TYPE"},
    {"vrbEqShowAllIn", "vrbEqShowAllOut", "SID_SHOW_ALL_EQ"},
    {"vrbEqResetIn", "vrbEqResetOut", "SID_RESET_EQ"},
    {"vrbEqBypassIn", "vrbEqBypassOut", "SID_BYPASS_EQ"},
    // The response plot's magnitude/phase choice.
    {"rbShowGainIn", "rbShowGainOut", "SID_SHOW_MAG"},
    {"rbShowPhaseIn", "rbShowPhaseOut", "SID_SHOW_PHASE"},
};

// The whole pass, in its order, with the composed names.
std::vector<Caption> BuildCaptionTable() {
    std::vector<Caption> table = {
        // Menu items (hidden ones too).
        {"File", "SID_FILE"},
        {"Open", "SID_OPEN"},
        {"Save", "SID_SAVE"},
        {"PeqImport", "SID_EQ_IMPORT"},
        {"Upload", "SID_UPLOAD"},
        {"Download", "SID_DOWNLOAD"},
        {"FactoryDefault", "SID_RETRUN_FACTORY"},
        {"Exit", "SID_EXIT"},
        {"BlockDiagram", "SID_BLOCK"},
        {"Connected", "SID_DISCONNECT", "SID_CONNECT", CaptionKind::Online},
        {"Connect", "SID_CONNECT"},
        {"ConnectHelp", "SID_CONNECT_HELP"},
        {"Lock", "SID_LOCK"},
        {"LockMode", "SID_LOCK_MODE_SETUP"},
        {"LockSetup", "SID_LOCK_SETUP"},
        {"SettingID", "SID_SET_ID"},
        {"SourceSelect", "SID_SOURCE_SELECT"},
        {"InOutSelect", "SID_IN_OUT_SELECT"},
        {"InSelect", "SID_IN_SELECT"},
        {"InAnalog", "SID_ANALOG"},
        {"InDigital", "SID_DIGITAL"},
        {"OutSelect", "SID_OUT_SELECT"},
        {"OutAnalog", "SID_ANALOG"},
        {"OutDigital", "SID_DIGITAL"},
        {"NetworkSetup", "SID_SET_NETWORK"},
        {"TestTone", "SID_TEST_TONE"},
        {"Link", "SID_LINK"},
        {"Copy", "SID_COPY"},
        {"ChNameList", "SID_CH_NAME_LIST"},
        {"LanguageSel", "SID_LANGUAGE"},
        {"ChineseSimplified", "SID_CHINESE_SIMPLIFIED"},
        {"ChineseTraditional", "SID_CHINESE_TRODITIONAL"},
        {"English", "SID_ENGLISH"},
        {"Help", "SID_HELP"},
        {"Rs232Code", "SID_RS232_CODE"},
        {"PeqImportHelp", "SID_EQ_IMPORT_HELP"},
        {"About", "SID_ABOUT"},
        // The connect button and the preset group.
        {"rzbMenuLink", "SID_ONLINE", "SID_OFFLINE", CaptionKind::Online},
        {"lPreset", "SID_PRESET"},
        {"lAddress", "SID_ADDRESS"},
        {"bStore", "SID_BT_STORE"},
        {"bRecall", "SID_BT_RECALL"},
    };
    // Mirror buttons of every channel.
    auto mirrors = [&](const char* side, const char* suffix) {
        table.push_back({QStringLiteral("rzbMuteBackup%1%2").arg(side, suffix), "SID_MUTE"});
        table.push_back({QStringLiteral("rzbPhaseBackup%1%2").arg(side, suffix), "SID_PHASE_ON",
                         "SID_PHASE_OFF", CaptionKind::Down});
    };
    for (const char* s : kInputSuffixes) mirrors("In", s);
    for (const char* s : kOutputSuffixes) mirrors("Out", s);
    // The overview pages.
    for (const Caption& c : std::initializer_list<Caption>{
             {"lbGainInput", "SID_IN"},
             {"lbGainOutput", "SID_OUT"},
             {"lbDelayInput", "SID_IN"},
             {"lbDelayOutput", "SID_OUT"},
             {"lbDelayUnit", "SID_DELAY_UNIT"},
             {"lbFftDelayIn", "SID_IN_DELAY"},
             {"lbFftDelayOut", "SID_OUT_DELAY"},
             {"rzbUnit0", "SID_UNIT_MS"},
             {"rzbUnit1", "SID_UNIT_M"},
             {"rzbUnit2", "SID_UNIT_FT"},
             {"lbFftGainIn", "SID_IN"},
             {"lbFftGainOut", "SID_OUT"},
         })
        table.push_back(c);
    // Each channel's controls, then its band editor.
    auto channel = [&](bool input, const char* suffix) {
        for (const ChannelRow& row : kChannelRows) {
            const char* prefix = input ? row.inputPrefix : row.outputPrefix;
            if (prefix == nullptr) continue;
            table.push_back({QString::fromLatin1(prefix) + QLatin1String(suffix), row.key,
                             row.altKey, row.kind});
        }
        // The hidden slope label on input A's page takes part once per input.
        if (input) table.push_back({"lbStatus", "SID_HLP_SLOP"});
        table.push_back({(input ? QStringLiteral("peqPeqIn") : QStringLiteral("peqPeqOut")) +
                             QLatin1String(suffix),
                         "SID_EQ_BYPASS", nullptr, CaptionKind::PeqEditor});
    };
    for (const char* s : kInputSuffixes) channel(true, s);
    for (const char* s : kOutputSuffixes) channel(false, s);
    return table;
}

const std::vector<Caption>& CaptionTable() {
    static const std::vector<Caption> table = BuildCaptionTable();
    return table;
}

// Writes the caption into whatever kind of control carries the name. A
// control that takes no caption is left alone.
void SetCaption(QObject* object, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
        menu->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        group->setTitle(text);
    } else if (object->metaObject()->indexOfProperty("text") >= 0) {
        object->setProperty("text", text);
    } else if (object->metaObject()->indexOfProperty("title") >= 0) {
        object->setProperty("title", text);
    }
}

// The pressed state of a two-state button.
bool IsDown(const QObject* object) {
    if (auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->isCheckable() ? button->isChecked() : button->isDown();
    for (const char* property : {"Down", "down", "checked"}) {
        const QVariant value = object->property(property);
        if (value.isValid()) return value.toBool();
    }
    return false;
}

}  // namespace

QString TfmMain::GetLangString(std::string_view key) const {
    const std::string_view text =
        ostrel::LookupLangString(ostrel::TableForLanguage(languageName), key);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString TfmMain::GetLangString(const QString& key) const {
    const QByteArray utf8 = key.toUtf8();
    return GetLangString(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

namespace {

// Qt's translation of its base module for a language of the menu ("": none).
QString QtTranslationOf(std::string_view language) {
    if (language == ostrel::LanguageChineseGB) return QStringLiteral("qtbase_zh_CN");
    if (language == ostrel::LanguageChineseBIG5) return QStringLiteral("qtbase_zh_TW");
    return QString();
}

// Installs the translation of Qt's own texts for the language in place of
// the one before; without its file (not installed) they stay English.
void UseQtTranslation(std::unique_ptr<QTranslator>& current, std::string_view language,
                      const QString& dir) {
    current.reset();  // a translator leaves the application as it goes
    const QString name = QtTranslationOf(language);
    if (name.isEmpty()) return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name,
                          dir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : dir))
        return;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
}

}  // namespace

void TfmMain::ChangeLanguage() {
    UseQtTranslation(qtTranslator, languageName, qtTranslationsDir);
    // One walk over the window's objects instead of a search per caption:
    // the pass names several hundred controls.
    QHash<QString, QObject*> byName;
    for (QObject* object : findChildren<QObject*>()) {
        const QString name = object->objectName();
        if (!name.isEmpty() && !byName.contains(name)) byName.insert(name, object);
    }
    ApplyCaptions(byName);
    // A page not made yet takes the language when it is made.
    const PageHold hold(*this);
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) SpreadEqTitle(c);
    if (dynamicsPagesMade) SetDynamicsTitles();
    UndoCaptions();
}

void TfmMain::SetDynamicsTitles() {
    // The curve drawing writes them again with the channel it draws.
    if (auto* label = Find<QLabel>(QStringLiteral("lbGateName")))
        label->setText(QStringLiteral("In A  ") + GetLangString("SID_GATE"));
    if (auto* label = Find<QLabel>(QStringLiteral("lbCompName")))
        label->setText(QStringLiteral("In A  ") + GetLangString("SID_COMP"));
    if (auto* label = Find<QLabel>(QStringLiteral("lbLimitName")))
        label->setText(QStringLiteral("Out %1  ").arg(limitChannel - 3) +
                       GetLangString("SID_LIMIT"));
}

void TfmMain::ApplyCaptions(const QHash<QString, QObject*>& byName) {
    for (const Caption& caption : CaptionTable()) {
        QObject* object = byName.value(caption.name);
        if (object == nullptr) continue;  // not built (yet): the rest still gets its text
        const char* key = caption.key;
        switch (caption.kind) {
            case CaptionKind::Plain:
                break;
            case CaptionKind::Online:
                if (!IsOnline()) key = caption.altKey;
                break;
            case CaptionKind::Down:
                if (!IsDown(object)) key = caption.altKey;
                break;
            case CaptionKind::PeqEditor:
                if (auto* peq = qobject_cast<TMyPEQType10*>(object)) {
                    for (int type = 0; type <= 10; ++type)
                        peq->SetEqTypeString(
                            GetLangString(QStringLiteral("SID_EQ_TYPE%1").arg(type)), type);
                    peq->SetBypassString(GetLangString(caption.key));
                    peq->ChangeLanguage();
                }
                continue;
        }
        SetCaption(object, GetLangString(key));
    }
}

namespace {

// The language menu's items by Tag: 0 ChineseSimplified, 1 ChineseTraditional
// (hidden, never clicked), 2 English.
constexpr const char* kLanguageItems[] = {"ChineseSimplified", "ChineseTraditional", "English"};
constexpr std::string_view kLanguageNames[] = {
    ostrel::LanguageChineseGB, ostrel::LanguageChineseBIG5, ostrel::LanguageEnglish};

int LanguageTag(const QObject* item) {
    const QVariant tag = item->property("Tag");
    if (tag.isValid()) return tag.toInt();
    for (int i = 0; i < 3; ++i)
        if (item->objectName() == QLatin1String(kLanguageItems[i])) return i;
    return -1;
}

}  // namespace

// Both items share one body, which goes by the Tag of the item clicked.
void TfmMain::ChineseSimplifiedClick(QObject* sender) {
    auto* item = qobject_cast<QAction*>(sender);
    if (item == nullptr) return;
    const int tag = LanguageTag(item);
    if (tag < 0 || tag > 2) return;
    // The tick follows the language name. A checkable menu item has already
    // flipped its own tick when its click arrives, so the item cannot tell
    // whether its language was the ticked one: the name before the click can.
    const std::string wanted(kLanguageNames[tag]);
    const bool alreadyTicked = languageName == wanted;
    languageName = wanted;
    for (int i = 0; i < 3; ++i) {
        if (QAction* other = findChild<QAction*>(QLatin1String(kLanguageItems[i]))) {
            other->setCheckable(true);
            other->setChecked(i == tag);
        }
    }
    if (alreadyTicked) return;
    ChangeLanguage();
    if (auto* peq = findChild<QWidget*>(QStringLiteral("peqPeqInA"))) peq->update();
}

void TfmMain::EnglishClick(QObject* sender) {
    ChineseSimplifiedClick(sender);
}

namespace ostrel {

std::vector<QString> LanguageCaptionNames() {
    std::vector<QString> names;
    for (const Caption& caption : CaptionTable()) names.push_back(caption.name);
    return names;
}

// The language items are bound with the rest of the menu (FMainMenu.cpp).
void MainStartLanguage(TfmMain& w) {
    w.ChangeLanguage();
}

}  // namespace ostrel
