/*
 * Turns settings by name into checked assignments, and prepares what a set reports and sends.
 * Parsing runs from ParseAssignmentText, which splits a text into lines, through TakeAssignment,
 * which splits each at '=', to NamedAssignment, which looks the name up in the settings table.
 * Each step writes `why` and gives nothing or false on the first bad line, so a text yields all of
 * its assignments or none. FirstRefusal and PrintedAfterSet work on the assignments after the
 * editor has judged or applied them. PresetNameBytes and ApplyPeqImport turn failures into English
 * reasons.
 */
#include "LAssignments.h"

#include <algorithm>

#include "LChannelEntry.h"
#include "LDeviceText.h"
#include "LNameCodec.h"
#include "LNameFit.h"
#include "LUnitControl.h"

namespace ostrel::device {

namespace {

using settings::Setting;

// The fixed width of a preset name on the processor; an encoded name is refused above it and
// blank-padded up to it.
constexpr std::size_t kPresetNameBytes = 14;

// Trims only spaces and tabs at both ends, so "  ab \t" gives "ab", while a '\r' or other
// whitespace stays.
std::string Blankless(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

std::optional<Assignment> NamedAssignment(const std::string& name, std::string text,
                                          const std::string& where, std::string& why) {
    // Runs on the untrimmed value before the lookup, so a control character is reported even when
    // the name is also unknown.
    if (const std::string control = FirstControlCharacter(text); !control.empty()) {
        why = where + ": the value of " + name + " holds a control character (" + Escaped(control) +
              ")";
        return std::nullopt;
    }
    const Setting* s = settings::Find(name);
    if (s == nullptr) {
        why = where + ": no setting is called '" + name + "' (ostrel names lists them)";
        return std::nullopt;
    }
    // Only a setting whose row key is "name" keeps its blanks; any other value made only of blanks
    // becomes empty and is refused below.
    if (std::string_view(s->row->key) != "name") text = Blankless(text);
    if (text.empty()) {
        why = where + ": " + name + " has no value; it takes " + settings::Takes(*s->row);
        return std::nullopt;
    }
    Assignment a;
    a.setting = s;
    a.text = std::move(text);
    a.where = where;
    return a;
}

// NAME=VALUE; blanks around the name, and around a value but a name's, go.
bool TakeAssignment(std::string_view line, const std::string& where, std::vector<Assignment>& out,
                    std::string& why) {
    // Splits at the first '=' only, so "a=b=c" gives the name "a" and the value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        why = where + ": '" + std::string(line) + "' is no NAME=VALUE";
        return false;
    }
    auto a = NamedAssignment(Blankless(line.substr(0, equals)),
                             std::string(line.substr(equals + 1)), where, why);
    if (!a) return false;
    out.push_back(std::move(*a));
    return true;
}

std::optional<std::vector<Assignment>> ParseAssignmentText(const std::string& text,
                                                           const std::string& shown,
                                                           std::string& why) {
    std::vector<Assignment> out;
    std::size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        // A last line without '\n' ends at the text's size; `at` then passes the size and ends the
        // loop. For "x=1\ny=2", `at` goes 0, 4, 8.
        const auto end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        // Drops one '\r' so that CRLF texts read as LF texts; the raw line still goes to
        // TakeAssignment, which trims the name itself.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string bare = Blankless(line);
        // `number` counts skipped lines too, so a message names the line as it stands in the text;
        // "  # x" is skipped because the test runs after trimming.
        if (bare.empty() || bare.front() == '#') continue;
        if (!TakeAssignment(line, "line " + std::to_string(number) + " of " + shown, out, why))
            return std::nullopt;
    }
    // A text made only of blanks and comments is refused.
    if (out.empty()) {
        why = shown + " holds no NAME=VALUE";
        return std::nullopt;
    }
    return out;
}

Check FirstRefusal(const std::vector<Assignment>& assignments,
                   const std::vector<settings::Verdict>& verdicts, std::string& why) {
    // Verdicts pair with assignments by index; any extra entries on either side are ignored.
    for (std::size_t k = 0; k < verdicts.size() && k < assignments.size(); ++k) {
        const settings::Verdict& v = verdicts[k];
        if (v.Ok()) continue;
        const Assignment& a = assignments[k];
        // A locked refusal keeps the verdict's message alone, without the assignment's place and
        // value.
        if (v.refusal == settings::Refusal::Locked) {
            why = v.why;
            return Check::Locked;
        }
        why = a.where + ": " + a.setting->name + "=" + a.text + ": " + v.why;
        return v.refusal == settings::Refusal::OverBudget ? Check::OverBudget : Check::Refused;
    }
    return Check::Ok;
}

std::vector<const Setting*> PrintedAfterSet(const std::vector<Assignment>& assignments,
                                            const std::vector<const Setting*>& moved) {
    std::vector<const Setting*> printed;
    auto add = [&printed](const Setting* s) {
        // Keeps each setting once, at its first place, so the printed order follows the
        // assignments.
        if (std::find(printed.begin(), printed.end(), s) == printed.end()) printed.push_back(s);
    };
    for (const Assignment& a : assignments) {
        add(a.setting);
        // Settings that moved with the same row and target index follow the assigned one directly.
        for (const Setting* s : moved)
            if (s->row == a.setting->row && s->target.index == a.setting->target.index) add(s);
    }
    for (const Setting* s : moved) add(s);
    return printed;
}

std::optional<std::string> PresetNameBytes(const std::string& name, std::string& why) {
    // Nothing in a name may steer the terminal that shows it; the messages
    // show what they quote escaped, as the output does.
    if (const std::string control = FirstControlCharacter(name); !control.empty()) {
        why =
            "the name holds a control character (" + Escaped(control) + "): a preset name is text";
        return std::nullopt;
    }
    if (const std::string stray = FirstStrayByte(name); !stray.empty()) {
        why = "the name holds a byte that is no UTF-8 (" + Escaped(stray) +
              "): a preset name is text";
        return std::nullopt;
    }
    if (const std::string missing = FirstMissingCharacter(name); !missing.empty()) {
        why = "the name holds a character the processor cannot keep: \"" + missing +
              "\" (code page " + std::to_string(static_cast<int>(GetNameCodePage())) + ")";
        return std::nullopt;
    }
    // Never cut: a name the processor cannot keep whole is refused, with the
    // limit told in characters of the name's own script, as the window's
    // name box and the service do. One that fits is blank-padded.
    if (auto longer = NameTooLong(name, kPresetNameBytes, "a preset name")) {
        why = *longer;
        return std::nullopt;
    }
    std::string bytes = EncodeName(name, kPresetNameBytes);
    bytes.resize(kPresetNameBytes, ' ');
    return bytes;
}

bool ApplyPeqImport(LUnitControl& model, const PeqImport& import, bool resetRest,
                    std::string& why) {
    PeqReason reason;
    if (ostrel::ApplyPeqImport(model, import, resetRest, reason)) return true;
    // Only the wrapped import's reason becomes text here; a success returns at once.
    why = reason.Text();
    return false;
}

}  // namespace ostrel::device
