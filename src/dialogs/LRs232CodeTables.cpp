/*
 * Holds the tables the RS232 code form reads, and the helpers that build its code text. Each of
 * the 13 command types carries its type byte and names the three lists that come to the front in
 * value rows 1 to 3. CodeLists builds every pick list once, on its first call, with its row, the
 * position it writes to, its digit count and its items in both languages; FindCodeList looks a
 * list up by name. VolumeText, HexByte and HexWord turn a list index into text or hex digits, and
 * SpliceCode puts those digits into the 18-digit code.
 */
#include "LRs232CodeTables.h"

#include <cstdio>

namespace ostrel::rs232 {

// Each byte is written at kTypePosition. The row names must match names in MakeLists, or
// FindCodeList returns null for them.
const std::array<CodeType, 13> kCodeTypes = {{
    {"Gain Control", "增益控制", 0x41, "cb1InOutSel", "cb2InChSel", "cb3IncDecSel"},
    {"Mute Control", "静音控制", 0x42, "cb1InOutSel", "cb2InChSel", "cb3MuteSel"},
    {"Load Preset Control", "调用预设控制", 0x43, "cb1FactoryUserSel", "cb2F00Sel", "cb3NullSel"},
    {"Input Volume Control", "输入音量控制", 0x44, "cb1InChannelSel", "cb2Volume", "cb3NullSel"},
    {"Output Volume Control", "输出音量控制", 0x45, "cb1OutChannelSel", "cb2Volume", "cb3NullSel"},
    {"Get Now Gain", "读取增益码值", 0x48, "cb1InOutSel", "cb2InChSel", "cb3NullSel"},
    {"Get Mute", "读取静音码值", 0x49, "cb1InOutSel", "cb2InChSel", "cb3NullSel"},
    {"Get Now Preset", "读取预设码值", 0x4A, "cb1NullSel", "cb2NullSel", "cb3NullSel"},
    {"Get Now Level ", "读取电平值", 0x4D, "cb1InOutSel", "cb2InChSel", "cb3NullSel"},
    {"Matrix Control", "矩阵控制", 0x4E, "cb1OutChannelSel", "cb2InChSel", "cb3OnOffSel"},
    {"Get Matrix", "读取矩阵码值", 0x4F, "cb1OutChannelSel", "cb2InChSel", "cb3NullSel"},
    {"Volume Step Control", "音量增减控制", 0x54, "cb1InOutSel", "cb2InChSel", "cb3IncDecSel"},
    {"Get Full Matrix", "读取全矩阵码值", 0x61, "cb1NullSel", "cb2NullSel", "cb3NullSel"},
}};

namespace {

// prefix + n for n = first..last, the number padded to `width` digits.
std::vector<std::string> Numbered(const std::string& prefix, int first, int last, int width = 0) {
    std::vector<std::string> items;
    for (int n = first; n <= last; ++n) {
        char digits[16];
        // A width of 0 means no padding, so Numbered("Input", 1, 4) gives "Input1"; Numbered("U",
        // 1, 20, 2) gives "U01".."U20".
        std::snprintf(digits, sizeof digits, "%0*d", width, n);
        items.push_back(prefix + digits);
    }
    return items;
}

std::vector<std::string> Volumes() {
    std::vector<std::string> items;
    // 401 items, one for each index 0..400 on the scale that VolumeText computes.
    for (int i = 0; i <= 400; ++i) items.push_back(VolumeText(i));
    return items;
}

std::vector<CodeList> MakeLists() {
    const auto in4 = Numbered("Input", 1, 4), inZh4 = Numbered("输入通道", 1, 4);
    const auto out8 = Numbered("Output", 1, 8), outZh8 = Numbered("输出通道", 1, 8);
    const std::vector<std::string> incDec{"Increase", "Decrease"}, incDecZh{"递增", "递減"};
    const std::vector<std::string> mute{"UnMute", "Mute"}, muteZh{"静音取消", "静音设置"};
    // These are 9, 11 and 13; kValuePosition[0] is a placeholder, so a row number indexes the
    // table directly.
    const int v1 = kValuePosition[1], v2 = kValuePosition[2], v3 = kValuePosition[3];
    const auto ids = Numbered("", 1, 250);
    const auto volumes = Volumes();
    // A list with position 0 writes nothing, so its byte keeps the value it had. cbId's items are
    // "1".."250"; as the header states, it writes index+1, so item "1" writes "01".
    return {
        {"cbId", 0, kIdPosition, 2, false, ids, ids},
        // Value row 1.
        {"cb1NullSel", 1, 0, 2, false, {}, {}},
        {"cb1OutChannelSel", 1, v1, 2, true, out8, outZh8},
        {"cb1InChannelSel", 1, v1, 2, true, in4, inZh4},
        {"cb1FactoryUserSel", 1, v1, 2, true, {"Factory", "User"}, {"出厂预设", "使用者预设"}},
        {"cb1InOutSel", 1, v1, 2, true, {"Input", "Output"}, {"输入", "输出"}},
        // Value row 2; the lists no type shows lie at the back.
        {"cb2MuteSel", 2, v2, 2, false, mute, muteZh},
        {"cb2IncDecSel", 2, v2, 2, true, incDec, incDecZh},
        {"cb2Gain", 2, v2, 2, false, Numbered("", 0, 100), Numbered("", 0, 100)},
        {"cb2NullSel", 2, 0, 2, false, {}, {}},
        {"cb2Volume", 2, v2, 4, true, volumes, volumes},
        {"cb2F00Sel", 2, 0, 2, false, {"F00"}, {"F00"}},
        {"cb2PresetSel", 2, v2, 2, true, Numbered("U", 1, 20, 2), Numbered("U", 1, 20, 2)},
        {"cb2OutChSel", 2, v2, 2, true, out8, outZh8},
        {"cb2InChSel", 2, v2, 2, true, in4, inZh4},
        // Value row 3.
        {"cb3LevelSel",
         3,
         v3,
         2,
         true,
         {"Off", "Level1", "Level2", "Level3", "Level4"},
         {"關", "1 檔", "2 檔", "3 檔", "4 檔"}},
        {"cb3InChSel", 3, v3, 2, true, in4, inZh4},
        {"cb3NullSel", 3, 0, 2, false, {}, {}},
        {"cb3OnOffSel", 3, v3, 2, true, {"Off", "On"}, {"关", "开"}},
        {"cb3MuteSel", 3, v3, 2, true, mute, muteZh},
        {"cb3IncDecSel", 3, v3, 2, true, incDec, incDecZh},
    };
}

constexpr Captions kEnglish = {
    "RS232 Remote Control Code",
    " Command ",
    "Type  : ",
    "   ID  : ",
    " Parameters ",
    {"Value1 : ", "Value2 : ", "Value3 : "},
    "Remote Control Code",
    "TCP/IP Port : 9761 Baudrate : 115200 Interval : 100ms",
};

constexpr Captions kChinese = {
    "232通讯协议代码", " 命令 ",
    "类别  : ",        "位址  : ",
    " 参数 ",          {"数值1 : ", "数值2 : ", "数值3 : "},
    "通讯代码",        "TCP/IP端口号: 9761 特波率 : 115200 间隔 : 100ms",
};

}  // namespace

const std::vector<CodeList>& CodeLists() {
    // A function-local static: it is built on the first call only, and C++11 makes that first
    // build thread-safe.
    static const std::vector<CodeList> lists = MakeLists();
    return lists;
}

const CodeList* FindCodeList(std::string_view name) {
    // A linear search by exact name; the first match wins.
    for (const CodeList& l : CodeLists())
        if (name == l.name) return &l;
    return nullptr;
}

std::string VolumeText(int index) {
    // In tenths of a dB.
    const int tenths = index <= 80 ? -600 + 5 * index : -200 + (index - 80);
    const int magnitude = tenths < 0 ? -tenths : tenths;
    char text[16];
    if (tenths <= -100) {
        std::snprintf(text, sizeof text, "-%d.%ddB", magnitude / 10, magnitude % 10);
    } else if (tenths < 0) {
        // Values from -9.9 to -0.1 dB get a space after the minus sign: index 275 gives -5 tenths,
        // printed "- 0.5dB".
        std::snprintf(text, sizeof text, "- %d.%ddB", magnitude / 10, magnitude % 10);
    } else {
        std::snprintf(text, sizeof text, "+%d.%ddB", magnitude / 10, magnitude % 10);
    }
    return text;
}

const Captions& CaptionsOf(Language l) {
    // Any value other than English selects the Chinese captions.
    return l == Language::English ? kEnglish : kChinese;
}

std::string SpliceCode(std::string_view code, int position, std::string_view digits) {
    const std::size_t at = static_cast<std::size_t>(position - 1);
    // A position below 1, or digits that would run past the end, leave the code unchanged. On the
    // 18-character code, "7B" fits at position 17 (at 16, end 18) but not at 18.
    if (position < 1 || at + digits.size() > code.size()) return std::string(code);
    std::string out(code);
    out.replace(at, digits.size(), digits);
    return out;
}

std::string HexByte(int value) {
    char text[4];
    // Only the low byte is printed, so 0x1FF gives "FF" and -1 gives "FF".
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string HexWord(int value) {
    // Traced: HexWord(280) is HexByte(1) + HexByte(0x118), which gives "0118".
    return HexByte(value >> 8) + HexByte(value);
}

}  // namespace ostrel::rs232
