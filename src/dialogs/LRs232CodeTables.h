#pragma once
// The tables of the external control code reference: the command types, the
// value lists and the captions, in English and in Chinese. Plain C++ (UTF-8
// texts); the two windows read them, and so do the tests.
//
// The code is 9 bytes shown as 18 hexadecimal digits:
//   7B 7D, device ID 01..FA, type, value 1, value 2, value 3, 7D 7B.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::rs232 {

enum class Language { English, Chinese };

// The code text at the first showing: type Gain Control, ID 1, values 0.
inline constexpr std::string_view kInitialCode = "7B7D01410000007D7B";

// Character positions (counted from 1) of a byte's two digits in the code text.
inline constexpr int kIdPosition = 5;
inline constexpr int kTypePosition = 7;
inline constexpr int kValuePosition[4] = {0, 9, 11, 13};  // values 1..3

struct CodeType {
    const char* english;
    const char* chinese;
    std::uint8_t byte;
    // The lists brought to the front in value rows 1, 2 and 3.
    const char* row1;
    const char* row2;
    const char* row3;
};
extern const std::array<CodeType, 13> kCodeTypes;

// A pick-only list of the window.
struct CodeList {
    const char* name;
    int row;           // 0 the ID (command group), 1..3 the value row it sits in
    int position;      // first digit it writes; 0: no handler (the byte keeps its value)
    int digits;        // 2: "%02X" of the index (+1 for the ID); 4: the index, high byte first
    bool resetByType;  // a type change sets it back to its first item
    std::vector<std::string> english;
    std::vector<std::string> chinese;
    const std::vector<std::string>& Items(Language l) const {
        return l == Language::English ? english : chinese;
    }
};
// Every list but the type list, the ID first; the lists of a row in the
// order they lie on each other, the first at the back.
const std::vector<CodeList>& CodeLists();
const CodeList* FindCodeList(std::string_view name);

// The volume list: index 0..80 is -60.0..-20.0 dB in 0.5 dB steps, 81..400
// is -19.9..+12.0 dB in 0.1 dB steps (280 is 0.0 dB), the channel gain scale.
std::string VolumeText(int index);

// The fixed texts of a copy.
struct Captions {
    const char* window;
    const char* gbCommand;
    const char* lbType;
    const char* lbId;
    const char* gbParameter;
    const char* lbValue[3];
    const char* lbRemoteCtrl;
    const char* lbInformation;
};
const Captions& CaptionsOf(Language l);

// Replaces the digits at `position` (counted from 1) of the code text,
// keeping what lies before and after.
std::string SpliceCode(std::string_view code, int position, std::string_view digits);
// "%02X" of a byte; "%02X%02X" of the high and low byte of a 16-bit value.
std::string HexByte(int value);
std::string HexWord(int value);

}  // namespace ostrel::rs232
