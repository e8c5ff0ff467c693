// The two language tables and their lookup.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FMain.h"
#include "LLanguage.h"

namespace l_language_test {

using ostrel::EnglishTable;
using ostrel::LookupLangString;
using ostrel::SimplifiedChineseTable;

namespace {

// The comment line that opens both tables. LookupRules expects LookupLangString to return it when
// a key is missing.
constexpr std::string_view kFirstLine = "//---------------------- Menu ------------------------";

// Every key the tables must hold, as the groups list them.
const char* const kKeys[] = {
    "SID_FILE", "SID_OPEN", "SID_SAVE", "SID_UPLOAD", "SID_DOWNLOAD", "SID_RETRUN_FACTORY",
    "SID_EXIT", "SID_SET", "SID_BLOCK", "SID_DISCONNECT", "SID_CONNECT", "SID_CONNECT_HELP",
    "SID_LOCK", "SID_LOCK_SETUP", "SID_LOCK_MODE_SETUP", "SID_LOCK_ONE_TIME", "SID_LOCK_PERMANENT",
    "SID_LOCK_MODE", "SID_INPUT_ID", "SID_SET_ID", "SID_ID_NUMBER_ERROR", "SID_SET_NETWORK",
    "SID_MANU_NETWORK", "SID_AUTO_NETWORK", "SID_IP_ADDRESS", "SID_NUMBER", "SID_CH_NAME_LIST",
    "SID_IN_OUT_SELECT", "SID_IN_SELECT", "SID_OUT_SELECT", "SID_ANALOG", "SID_DIGITAL",
    "SID_SOURCE_SELECT", "SID_TEST_TONE", "SID_TEST_TITLE", "SID_ANALOG_IN", "SID_PINK_IN",
    "SID_WHITE_IN", "SID_SINE_IN", "SID_LINK", "SID_LINK_TITLE", "SID_COPY", "SID_COPY_TITLE",
    "SID_LANGUAGE", "SID_CHINESE_SIMPLIFIED", "SID_CHINESE_TRODITIONAL", "SID_ENGLISH", "SID_HELP",
    "SID_RS232_CODE", "SID_ABOUT", "SID_ONLINE", "SID_OFFLINE", "SID_DEQ_TYPE", "SID_DEQ_MODE",
    "SID_FIR_WIN", "SID_FIR_TAPS", "SID_FIR_NAME", "SID_ADDRESS", "SID_PRESET", "SID_PST_NAME",
    "SID_PST_NUM", "SID_BT_STORE", "SID_BT_RECALL", "SID_CH_NAME", "SID_PARAM_KEY", "SID_GAIN",
    "SID_PHASE_ON", "SID_PHASE_OFF", "SID_EQ_PARAM", "SID_EQ_FREQ", "SID_EQ_BW", "SID_EQ_GAIN",
    "SID_IN_EQ_PARAM_TITLE", "SID_EQ_PARAM_TITLE", "SID_HPF", "SID_HLP_SLOP", "SID_HLP_BYPASS",
    "SID_LPF", "SID_SHOW_ALL_EQ", "SID_MUTE", "SID_RESET_EQ", "SID_BYPASS_EQ", "SID_IN", "SID_OUT",
    "SID_DELAY_UNIT", "SID_UNIT_MS", "SID_UNIT_M", "SID_UNIT_FT", "SID_IN_DELAY", "SID_OUT_DELAY",
    "SID_LIMIT", "SID_GATE", "SID_COMP", "SID_COMP_THRESHOLD", "SID_COMP_ATTACK",
    "SID_COMP_RELEASE", "SID_COMP_RATIO", "SID_COMP_KNEE", "SID_EQ_TYPE0", "SID_EQ_TYPE1",
    "SID_EQ_TYPE2", "SID_EQ_TYPE3", "SID_EQ_TYPE4", "SID_EQ_TYPE5", "SID_EQ_TYPE6", "SID_EQ_TYPE7",
    "SID_EQ_TYPE8", "SID_EQ_TYPE9", "SID_EQ_TYPE10", "SID_EQ_BYPASS", "SID_PROCESS",
    "SID_UPLOAD_PRESET", "SID_DOWNLOAD_PRESET", "SID_STORE_PRESET", "SID_LOAD_PRESET",
    "SID_UPLOAD_PARAMETER", "SID_DOWNLOAD_PARAMETER", "SID_UPLOAD_FIR_COEFFICIENT",
    "SID_READ_UNIT_FILE", "SID_START_SCAN", "SID_DEMO", "SID_SCAN_NET", "SID_SCAN_USB", "SID_SCAN",
    "SID_NO_DEVICE", "SID_LINK_BROKEN", "SID_EXIT_QUIT", "SID_EXIT_OK", "SID_EXIT_CANCEL",
    "SID_PEQRST", "SID_PEQRST_RESET", "SID_PEQRST_OK", "SID_PEQRST_CANCEL", "SID_RECALL_PRESET",
    "SID_SAVE_PRESET", "SID_CANCEL", "SID_PANEL_LOCK_TITLE", "SID_LOCK_TITLE",
    "SID_ADMINISTRATOR_PASSWORD", "SID_LOCK_SETTING", "SID_LOCK_STATE", "SID_DELETE",
    "SID_PANEL_CONTROL", "SID_LOCK_CONFIRM", "SID_DELETE_CONFIRM", "SID_UNLOCK_TITLE",
    "SID_UNLOCK_PASSWORD", "SID_INFO_TITLE", "SID_INFO_CON_FIRST", "SID_INFO_NO_SAVE_EXIST",
    "SID_INFO_ERROR_FILE", "SID_INFO_ERROR_UNIT", "SID_INFO_ERROR_VERSION",
    "SID_INFO_ERROR_DOWNLAOD", "SID_FACTORY_DEFAULT", "SID_INFO_ERROR_FIR_TAPS",
    "SID_INFO_ERROR_FIR_COEFF", "SID_INFO_ERROR_TAP_OVER_2048", "SID_INFO_ERROR_TAP_OVER_1024",
    // Keys no operation asks for.
    "SID_SET_ID_TITLE", "SID_INFRARED_CODE", "SID_PANEL_INA", "SID_PANEL_INB", "SID_PANEL_INC",
    "SID_PANEL_IND", "SID_GATE_HOLD", "SID_NAME", "SID_USER_PASSWORD", "SID_INFO_ERROR_CMD",
    "SID_INFO_ERROR_MIPS",
    // A failed save, a name character the code page lacks, a settings file not used,
    // replies that do not fit.
    "SID_INFO_ERROR_SAVE_FILE", "SID_INFO_ERROR_NAME_CHAR", "SID_INFO_ERROR_SETTINGS",
    "SID_INFO_ERROR_REPLY",
    // The Edit menu, the A/B buttons and their refusals.
    "SID_EDIT", "SID_UNDO", "SID_REDO", "SID_AB_KEEP", "SID_SETTINGS_COUNT",
    "SID_INFO_UNDO_REFUSED", "SID_INFO_REDO_REFUSED", "SID_INFO_AB_REFUSED"};

// This check is case-sensitive: only an upper-case "SID_" prefix marks a key line.
// LookupLangString ignores letter case, so the layout checks are stricter than lookup itself.
bool IsKeyLine(std::string_view line) {
    return line.starts_with("SID_");
}

// Collects every key line of a table into a set. A key that occurs more than once, such as
// SID_EXIT or SID_NUMBER (see LookupRules), appears only once here, so this cannot detect
// duplicates.
std::set<std::string> KeysOf(ostrel::LangTable table) {
    std::set<std::string> keys;
    for (std::string_view line : table)
        if (IsKeyLine(line)) keys.emplace(line);
    return keys;
}

}  // namespace

// Checks the shape both tables share: the same first comment line, and every key line followed by
// a text line.
TEST(LanguageTable, LayoutOfBothTables) {
    for (ostrel::LangTable table : {EnglishTable(), SimplifiedChineseTable()}) {
        // Needs at least three lines so that front(), a key and its text can all exist. An ASSERT
        // failure inside the loop ends the whole test, including the check for the second table.
        ASSERT_GT(table.size(), 2u);
        EXPECT_EQ(table.front(), kFirstLine);
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Comment lines and text lines are skipped. Only a key line obliges its next line to
            // be a text.
            if (!IsKeyLine(table[i])) continue;
            // Every key line is followed by its text: neither a key nor a comment.
            ASSERT_LT(i + 1, table.size()) << table[i];
            EXPECT_FALSE(IsKeyLine(table[i + 1])) << table[i];
            EXPECT_FALSE(table[i + 1].starts_with("//")) << table[i];
            // Steps over the text just checked, so the text is never tested as a key itself. For
            // example, with a key at 1 and its text at 2, the loop resumes at 3.
            ++i;
        }
    }
    // Only the English table is held to this. The simplified Chinese table has no empty line at
    // all, which is why an empty key falls back to kFirstLine in LookupRules.
    EXPECT_EQ(EnglishTable().back(), "");  // the English table ends with one empty line
}

TEST(LanguageTable, BothTablesHoldEveryKey) {
    const std::set<std::string> english = KeysOf(EnglishTable());
    const std::set<std::string> chinese = KeysOf(SimplifiedChineseTable());
    // Each listed key must be present in both tables. The groups after the first comment in kKeys
    // are held to this too, even though the code does not ask for them.
    for (const char* key : kKeys) {
        EXPECT_TRUE(english.contains(key)) << key;
        EXPECT_TRUE(chinese.contains(key)) << key;
    }
    // The one key of the English table alone.
    EXPECT_TRUE(english.contains("SID_LOCK_PASSWORD"));
    EXPECT_FALSE(chinese.contains("SID_LOCK_PASSWORD"));
    // Builds the English-minus-Chinese difference so that SID_LOCK_PASSWORD is pinned as the only
    // English-only key. Keys found only in the Chinese table are not checked in this direction.
    std::set<std::string> englishOnly;
    for (const auto& key : english)
        if (!chinese.contains(key)) englishOnly.insert(key);
    EXPECT_EQ(englishOnly, std::set<std::string>{"SID_LOCK_PASSWORD"});
}

// The texts must match exactly, including spacing, the " !!" punctuation, the misspellings and the
// non-ASCII symbols. The English table's SID_LANGUAGE holds Chinese text, while the Chinese
// table's holds "Language" (see SimplifiedChineseTexts).
TEST(LanguageTable, EnglishTexts) {
    struct Case {
        const char* key;
        std::string_view text;
    };
    const Case cases[] = {
        {"SID_INFO_TITLE", "Information"},
        {"SID_INFO_CON_FIRST", "You Must Connect First !!"},
        {"SID_INFO_NO_SAVE_EXIST", "No Saving Preset Exist !!"},
        {"SID_INFO_ERROR_FILE", "Open File Error !!"},
        {"SID_INFO_ERROR_UNIT", "Unit's Type Error !!"},
        {"SID_INFO_ERROR_VERSION", "Unit's Version Error !!"},
        {"SID_INFO_ERROR_DOWNLAOD", "Download File Error !!"},
        {"SID_INFO_ERROR_SAVE_FILE", "Save File Error !!"},
        {"SID_FACTORY_DEFAULT", "Are you Sure to Return Factory Default?"},
        {"SID_INFO_ERROR_FIR_TAPS", "Run Out of FIR Resource!!"},
        {"SID_INFO_ERROR_FIR_COEFF", "FIR Coefficient Error!!"},
        {"SID_INFO_ERROR_TAP_OVER_2048", "Taps Over Maximum 2048!!"},
        {"SID_INFO_ERROR_TAP_OVER_1024", "Taps Over Maximum 1024!!"},
        {"SID_ID_NUMBER_ERROR", "ID Setting Error"},
        {"SID_LOCK_MODE", "Select Lock Mode!"},
        {"SID_NO_DEVICE", "No Device found."},
        {"SID_LINK_BROKEN", "Link Broken"},
        {"SID_ONLINE", "OnLine"},
        {"SID_OFFLINE", "OffLine"},
        {"SID_GATE", "Gate"},
        {"SID_COMP", "RMS Compressor"},
        {"SID_LIMIT", "Peak Limit"},
        {"SID_EXIT_QUIT", "Are you sure to quit ?"},
        {"SID_EXIT_OK", "OK"},
        {"SID_EXIT_CANCEL", "Cancel"},
        {"SID_PROCESS", "Process"},
        {"SID_ABOUT", "About"},
        {"SID_UPLOAD_PARAMETER", "Upload preset's parameters now , please wait..."},
        {"SID_READ_UNIT_FILE", "Open file now , please wait..."},
        {"SID_PEQRST_RESET", "Are you sure to RESET EQ ?"},
        {"SID_PARAM_KEY", "Frequency  ( ← / → )      Q(＋/－)     Gain (  ↑ / ↓  )"},
        {"SID_LANGUAGE", "语言"},
        {"SID_CHINESE_SIMPLIFIED", "中文"},
        {"SID_CHINESE_TRODITIONAL", "Troditional Chinese"},
        {"SID_EQ_TYPE3", "LP -6dB"},
        {"SID_EQ_TYPE10", "Bandstop"},
    };
    // Each case calls EnglishTable() again and streams the key, so a failure names the key that
    // broke.
    for (const Case& c : cases) EXPECT_EQ(LookupLangString(EnglishTable(), c.key), c.text) << c.key;
}

// Pins the matching rules of LookupLangString. These rules follow from scanning every line in
// order and returning the line that comes after the first match.
TEST(LanguageTable, LookupRules) {
    const auto english = EnglishTable();
    // First occurrence only.
    EXPECT_EQ(LookupLangString(english, "SID_EXIT"), "Exit");
    EXPECT_EQ(LookupLangString(english, "SID_NUMBER"), "Number :");
    // Letter case does not matter.
    EXPECT_EQ(LookupLangString(english, "sid_exit"), "Exit");
    EXPECT_EQ(LookupLangString(english, "Sid_Gate"), "Gate");
    // A missing key gives the table's first line, in either table.
    EXPECT_EQ(LookupLangString(english, "SID_NO_SUCH_KEY"), kFirstLine);
    EXPECT_EQ(LookupLangString(SimplifiedChineseTable(), "SID_LOCK_PASSWORD"), kFirstLine);
    // An empty key finds the English table's closing empty line, the last line.
    EXPECT_EQ(LookupLangString(english, ""), "");
    // The simplified Chinese table holds no empty line, so the empty key counts as missing and
    // returns kFirstLine.
    EXPECT_EQ(LookupLangString(SimplifiedChineseTable(), ""), kFirstLine);
    // Texts keep their leading and inner spaces.
    EXPECT_EQ(LookupLangString(english, "SID_IN_EQ_PARAM_TITLE"),
              "  PEQ       Frequency                   Q                    Gain                   "
              "Type                  Bypass");
    EXPECT_EQ(
        LookupLangString(english, "SID_EQ_PARAM_TITLE"),
        " PEQ       Frequency              Q                    Gain                 Type      "
        "          Bypass");
    EXPECT_TRUE(
        LookupLangString(SimplifiedChineseTable(), "SID_IN_EQ_PARAM_TITLE").starts_with("  PEQ"));
    // Every line takes part: a comment line finds the line after it.
    EXPECT_EQ(LookupLangString(english, kFirstLine), "SID_FILE");
    // A key on the last line gives an empty text.
    const std::string_view small[] = {"//c", "SID_A", "a", "SID_B"};
    // A plain array of string_view is accepted as a table. SID_B sits at index 3 with nothing
    // after it, so the lookup gives "".
    EXPECT_EQ(LookupLangString(small, "SID_B"), "");
    // SID_A at index 1 yields index 2, "a". The leading "//c" shows that a comment line before a
    // key does not shift the result.
    EXPECT_EQ(LookupLangString(small, "SID_A"), "a");
}

// Some Chinese-table entries hold English text ("Language", "English", "Troditional Chinese"), so
// these tests pin which table a text comes from.
TEST(LanguageTable, SimplifiedChineseTexts) {
    const auto chinese = SimplifiedChineseTable();
    EXPECT_EQ(LookupLangString(chinese, "SID_LANGUAGE"), "Language");
    EXPECT_EQ(LookupLangString(chinese, "SID_CHINESE_SIMPLIFIED"), "中文");
    EXPECT_EQ(LookupLangString(chinese, "SID_ENGLISH"), "English");
    EXPECT_EQ(LookupLangString(chinese, "SID_CHINESE_TRODITIONAL"), "Troditional Chinese");
    EXPECT_EQ(LookupLangString(chinese, "SID_INFO_ERROR_SAVE_FILE"), "保存文件错误 !!");
    EXPECT_EQ(LookupLangString(chinese, "SID_EXIT_OK"), "确定");
}

TEST(GetLangString, FollowsTheLanguageName) {
    // A default-constructed TfmMain starts with languageName "English". GetLangString accepts
    // const char*, QString and std::string_view keys and gives the same texts as the English
    // table.
    TfmMain w;
    EXPECT_EQ(w.languageName, "English");
    EXPECT_EQ(w.GetLangString("SID_COMP"), "RMS Compressor");
    EXPECT_EQ(w.GetLangString(QStringLiteral("SID_GATE")), "Gate");
    EXPECT_EQ(w.GetLangString(std::string_view("SID_LIMIT")), "Peak Limit");
    // "ChineseGB" switches lookup to the simplified Chinese table. SID_LANGUAGE then reads
    // "Language", the reverse of the English table's entry.
    w.languageName = "ChineseGB";
    EXPECT_EQ(w.GetLangString("SID_EXIT"), "退出");
    EXPECT_EQ(w.GetLangString("SID_LANGUAGE"), "Language");
    // No traditional Chinese table exists: that name reads the English one.
    w.languageName = "ChineseBIG5";
    // This reuses the same key as the check at 207, so the result changing back to "Exit" shows
    // the English table was chosen.
    EXPECT_EQ(w.GetLangString("SID_EXIT"), "Exit");
}

}  // namespace l_language_test
