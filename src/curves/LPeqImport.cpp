#include "LPeqImport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "LChannelEntry.h"
#include "LChannelName.h"
#include "LCmd.h"
#include "LConvert.h"
#include "LLanguage.h"
#include "LPeqTables.h"
#include "LSettingEdits.h"
#include "LSettingTable.h"
#include "LText.h"
#include "LUnitControl.h"

namespace ostrel {
namespace {

constexpr double kButterworthQ = 0.7071067811865476;
// A notch written without its Q: narrow, as the measurement programs mean it.
constexpr double kNotchQ = 30.0;

// The filter types of the text, and the band each becomes.
struct TypeInfo {
    std::string_view name;
    int bandType;
    bool needsGain;
    bool needsQ;      // a Q (or a bandwidth) must be written
    bool shelf;       // a slope in dB/octave may stand for the Q
    double defaultQ;  // when none is written
};
constexpr TypeInfo kTypes[] = {
    {"PK", 0, true, true, false, 0},
    {"PEQ", 0, true, true, false, 0},
    {"LS", 1, true, false, true, kButterworthQ},
    {"LSC", 1, true, false, true, kButterworthQ},
    {"HS", 2, true, false, true, kButterworthQ},
    {"HSC", 2, true, false, true, kButterworthQ},
    {"LP1", 3, false, false, false, 0.71},
    {"LP", 4, false, false, false, kButterworthQ},
    {"LPQ", 4, false, true, false, 0},
    {"HP1", 5, false, false, false, 0.71},
    {"HP", 6, false, false, false, kButterworthQ},
    {"HPQ", 6, false, true, false, 0},
    {"AP1", 7, false, false, false, 3.0},
    {"AP", 8, false, false, false, kButterworthQ},
    {"BP", 9, false, false, false, kButterworthQ},
    {"NO", 10, false, false, false, kNotchQ},
};

const TypeInfo* FindType(std::string_view name) {
    for (const TypeInfo& t : kTypes)
        if (t.name == name) return &t;
    return nullptr;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

std::vector<std::string> Tokens(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

// What a comma in a file's numbers is. A gain, Q, bandwidth or slope has no
// thousands: a comma there is a decimal comma. A frequency's comma before
// three digits ("20,000") is a decimal comma where the file writes others
// (a decimal comma elsewhere), a thousands separator where it writes points,
// and unknown where it writes neither.
enum class Commas { Unknown, Decimal, Grouping };

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// "20,000", "1,234,567", "1,000.5": one to three digits, then groups of a
// comma and three digits, then the decimals. A leading 0 ("0,333") is no group.
bool GroupsThousands(std::string_view number) {
    if (!number.empty() && (number.front() == '+' || number.front() == '-'))
        number.remove_prefix(1);
    const std::size_t point = std::min(number.find('.'), number.size());
    const std::string_view whole = number.substr(0, point);
    const std::size_t first = whole.find(',');
    if (first == std::string_view::npos || first == 0 || first > 3 || whole.front() == '0' ||
        !AllDigits(whole.substr(0, first)))
        return false;
    for (std::size_t at = first; at < whole.size(); at += 4)
        if (whole[at] != ',' || at + 4 > whole.size() || !AllDigits(whole.substr(at + 1, 3)))
            return false;
    return point == number.size() || AllDigits(number.substr(point + 1));
}

// A number as the files write it, with a point or a comma as `commas` reads
// it (`frequency`: a field that may group thousands); `unit` (upper case) may
// follow it without a blank ("63.5Hz"). `ambiguous` when a frequency's comma
// may be either.
std::optional<double> Number(std::string token, std::string_view unit = {}, bool frequency = false,
                             Commas commas = Commas::Decimal, bool* ambiguous = nullptr) {
    if (!unit.empty() && token.size() > unit.size() &&
        Upper(token.substr(token.size() - unit.size())) == unit)
        token.resize(token.size() - unit.size());
    if (token.find(',') != std::string::npos) {
        const bool points = token.find('.') != std::string::npos;
        if (frequency && GroupsThousands(token) && commas != Commas::Decimal) {
            if (commas == Commas::Unknown) {
                if (ambiguous) *ambiguous = true;
                return std::nullopt;
            }
            std::erase(token, ',');
        } else {
            // A decimal comma: one, and no point beside it.
            if (points || std::count(token.begin(), token.end(), ',') > 1) return std::nullopt;
            std::replace(token.begin(), token.end(), ',', '.');
        }
    }
    if (!token.empty() && token.front() == '+') token.erase(0, 1);
    double v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// What a file's numbers say of its commas: a decimal comma (one in a field
// without thousands, or one a frequency writes before other than three
// digits: "63,50", "0,71") or a decimal point.
struct CommaSigns {
    bool decimalComma = false;
    bool point = false;
    void Note(std::string_view token, bool frequency) {
        // The number, without a unit written on to it ("1,500kHz").
        std::size_t end = 0;
        while (end < token.size() &&
               (std::isdigit(static_cast<unsigned char>(token[end])) ||
                std::string_view("+-.,").find(token[end]) != std::string_view::npos))
            ++end;
        token = token.substr(0, end);
        if (token.find('.') != std::string_view::npos) point = true;
        if (token.find(',') != std::string_view::npos && (!frequency || !GroupsThousands(token)))
            decimalComma = true;
    }
    Commas Reading() const {
        if (decimalComma == point) return Commas::Unknown;
        return decimalComma ? Commas::Decimal : Commas::Grouping;
    }
};

std::string Shown(double v) {
    return FormatC("%g", v);
}

// The text as lines: a UTF-8 byte-order mark dropped, UTF-16 (with its mark)
// narrowed to its ASCII characters, CR LF and a lone CR taken as line ends,
// tabs as blanks.
std::vector<std::string> Lines(std::string_view text) {
    std::string s;
    auto bytes = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.size() >= 2 &&
        ((bytes(0) == 0xFF && bytes(1) == 0xFE) || (bytes(0) == 0xFE && bytes(1) == 0xFF))) {
        const bool little = bytes(0) == 0xFF;
        for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
            const unsigned unit =
                little ? bytes(i) | bytes(i + 1) << 8 : bytes(i) << 8 | bytes(i + 1);
            s.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
    } else {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        s.assign(text);
    }
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            line.push_back(s[i] == '\t' ? ' ' : s[i]);  // tabs part the fields as blanks do
        }
    }
    lines.push_back(line);
    return lines;
}

// The part after "Filter N:" of a filter line; nothing for any other line
// ("Filter Settings file" is a header).
std::optional<std::string_view> FilterBody(std::string_view line) {
    if (!StartsWithNoCase(line, "Filter")) return std::nullopt;
    std::string_view rest = line.substr(6);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty() || rest.front() != ':') return std::nullopt;
    return rest.substr(1);
}

std::string ChannelWords(int channel) {
    return channel < 4 ? std::string("input ") + char('A' + channel)
                       : "output " + std::to_string(channel - 3);
}

// A shelf's slope S (1 = 12 dB/octave) as Q, for the shelf's gain.
std::optional<double> ShelfSlopeQ(double slopeDbPerOctave, double gainDb) {
    const double s = slopeDbPerOctave / 12.0;
    const double a = std::pow(10.0, gainDb / 40.0);
    const double x = (a + 1 / a) * (1 / s - 1) + 2;
    if (!(s > 0) || !(x > 0)) return std::nullopt;
    return 1 / std::sqrt(x);
}

// The filter lines of a text.
class Reader {
  public:
    // A survey reads the lines only for the signs of their commas.
    Reader(Commas commas, CommaSigns* survey) : commas_(commas), survey_(survey) {}

    // One filter line; false with the reason in `why`.
    bool ReadFilter(int lineNo, std::string_view body, std::optional<FileFilter>& out,
                    PeqReason& why) {
        std::vector<std::string> t = Tokens(body);
        std::size_t i = 0;
        const std::string state = t.empty() ? std::string() : Upper(t[0]);
        if (state != "ON" && state != "OFF") {
            why = {"ON_OFF", {}};
            return false;
        }
        ++i;
        if (i >= t.size()) {
            why = {"NO_TYPE", {}};
            return false;
        }
        FileFilter f;
        f.line = lineNo;
        f.on = state == "ON";
        f.type = Upper(t[i++]);
        if (f.type == "NONE") return true;  // an unused slot of the measurement program
        const TypeInfo* type = FindType(f.type);
        if (!type) {
            why = {"TYPE", {t[i - 1]}};
            return false;
        }
        f.bandType = type->bandType;
        std::optional<double> slope, bandwidth, q, freq, gain;
        // "LS 6dB", "HSC 12 dB": the shelf's slope before its values.
        if (type->shelf && i < t.size() && Upper(t[i]) != "FC") {
            if (survey_) survey_->Note(t[i], false);
            slope = Number(t[i], "DB");
            if (!slope) {
                why = {"SLOPE", {t[i]}};
                return false;
            }
            ++i;
            if (i < t.size() && Upper(t[i]) == "DB") ++i;
        }
        while (i < t.size()) {
            const std::string key = Upper(t[i++]);
            std::string ambiguous;
            auto value = [&](std::string_view unit) -> std::optional<double> {
                if (i >= t.size()) return std::nullopt;
                const bool frequency = key == "FC";
                if (survey_) survey_->Note(t[i], frequency);
                bool unsure = false;
                auto v = Number(t[i], unit, frequency, commas_, &unsure);
                if (unsure && !survey_) ambiguous = t[i];
                ++i;
                return v;
            };
            auto skipUnit = [&](std::initializer_list<std::string_view> units) -> double {
                if (i < t.size())
                    for (std::string_view u : units)
                        if (Upper(t[i]) == u) {
                            ++i;
                            return u == "KHZ" ? 1000.0 : 1.0;
                        }
                return 1.0;
            };
            if (key == "FC") {
                const bool kilo = i < t.size() && Upper(t[i]).ends_with("KHZ");
                freq = value(kilo ? "KHZ" : "HZ");
                if (freq) *freq *= kilo ? 1000.0 : skipUnit({"HZ", "KHZ"});
            } else if (key == "GAIN") {
                gain = value("DB");
                skipUnit({"DB"});
            } else if (key == "Q") {
                q = value({});
            } else if (key == "BW") {
                if (i < t.size() && Upper(t[i]) == "OCT") ++i;
                bandwidth = value({});
                skipUnit({"OCT"});
            } else {
                why = {"FIELD", {t[i - 1]}};
                return false;
            }
            if (!ambiguous.empty()) {
                why = {"AMBIGUOUS", {ambiguous}};
                return false;
            }
            const auto& got = key == "FC"     ? freq
                              : key == "GAIN" ? gain
                              : key == "Q"    ? q
                                              : bandwidth;
            if (!got) {
                why = {"VALUE",
                       {key == "FC"     ? std::string("Fc")
                        : key == "GAIN" ? std::string("Gain")
                        : key == "Q"    ? std::string("Q")
                                        : std::string("BW Oct")}};
                return false;
            }
        }
        if (!freq) {
            why = {"NO_FC", {}};
            return false;
        }
        if (type->needsGain && !gain) {
            why = {"NEEDS_GAIN", {f.type}};
            return false;
        }
        if (type->needsQ && !q && !bandwidth) {
            why = {"NEEDS_Q", {f.type}};
            return false;
        }
        f.freqHz = *freq;
        f.hasGain = gain.has_value();
        f.gainDb = gain.value_or(0.0);
        f.hasQ = q || bandwidth || slope;
        if (q) {
            f.q = *q;
        } else if (bandwidth) {
            if (!(*bandwidth > 0)) {
                why = {"BANDWIDTH", {Shown(*bandwidth)}};
                return false;
            }
            const double n = std::pow(2.0, *bandwidth);
            f.q = std::sqrt(n) / (n - 1);
        } else if (slope) {
            const auto sq = ShelfSlopeQ(*slope, f.gainDb);
            if (!sq) {
                why = {"SHELF_SLOPE", {Shown(*slope)}};
                return false;
            }
            f.q = *sq;
        } else {
            f.q = type->defaultQ;
        }
        out = f;
        return true;
    }

  private:
    Commas commas_;
    CommaSigns* survey_;
};

// ---- Sections and the lines left out ----

// "Channel: L" (or "Channel: 1 2", "Channel: all"): the filters below it
// are for those channels, up to the next such line.
std::optional<std::string> ChannelLine(std::string_view line) {
    if (!StartsWithNoCase(line, "Channel:")) return std::nullopt;
    return std::string(Trim(line.substr(8)));
}

// Whether the section named `name` holds the channel `pick`: its name, one
// of its words, or "all". An empty pick takes every section.
bool Picks(std::string_view name, std::string_view pick) {
    if (pick.empty() || Upper(name) == Upper(pick) || Upper(name) == "ALL") return true;
    std::string words(name);
    std::replace(words.begin(), words.end(), ',', ' ');
    const auto t = Tokens(words);
    return std::any_of(t.begin(), t.end(),
                       [&](const std::string& w) { return Upper(w) == Upper(pick); });
}

// The sections that hold a filter line, in the file's order, once each.
struct Section {
    std::string name;
    int line = 0;
};
std::vector<Section> Sections(const std::vector<std::string>& lines) {
    std::vector<Section> out;
    std::optional<Section> current;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (auto name = ChannelLine(lines[n])) {
            current = Section{*name, int(n) + 1};
        } else if (current && FilterBody(lines[n]) &&
                   std::none_of(out.begin(), out.end(), [&](const Section& s) {
                       return Upper(s.name) == Upper(current->name);
                   })) {
            out.push_back(*current);
        }
    }
    return out;
}

std::string Names(const std::vector<Section>& sections) {
    std::string out;
    for (const Section& s : sections) out += (out.empty() ? "'" : ", '") + s.name + "'";
    return out;
}

// What a system-wide equaliser's configuration holds besides filters; the
// processor has nothing to put it in. One note per kind.
struct LeftOutKind {
    std::string_view start;
    std::string_view key;
};
constexpr LeftOutKind kLeftOut[] = {
    {"GraphicEQ:", "NOTE_GRAPHICEQ"},
    {"Include:", "NOTE_INCLUDE"},
    {"Delay:", "NOTE_DELAY"},
    {"Copy:", "NOTE_COPY"},
};

class LeftOut {
  public:
    // True when the line is one of the kinds left out.
    bool Take(int lineNo, std::string_view line) {
        for (const LeftOutKind& k : kLeftOut)
            if (StartsWithNoCase(line, k.start)) {
                Count(std::string(k.key), {}, lineNo);
                return true;
            }
        return false;
    }
    void OtherSection(int lineNo, std::string_view name) {
        Count("NOTE_SECTION", std::string(name), lineNo);
    }
    std::vector<PeqReason> Notes() const {
        std::vector<PeqReason> out;
        for (const Kind& k : kinds_)
            out.push_back({k.key, {std::to_string(k.firstLine), std::to_string(k.count), k.name}});
        return out;
    }

  private:
    struct Kind {
        std::string key, name;
        int firstLine = 0;
        int count = 0;
    };
    void Count(std::string key, std::string name, int lineNo) {
        for (Kind& k : kinds_)
            if (k.key == key && k.name == name) {
                ++k.count;
                return;
            }
        kinds_.push_back({std::move(key), std::move(name), lineNo, 1});
    }
    std::vector<Kind> kinds_;
};

}  // namespace

std::string FillPeqReason(std::string_view text, const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t n = i + 1 < text.size() ? std::size_t(text[i + 1] - '1') : values.size();
        if (text[i] == '%' && n < values.size() && n < 9) {
            out += values[n];
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string PeqNoteText(const PeqReason& note,
                        const std::function<std::string(const std::string& key)>& lang) {
    std::string text = FillPeqReason(lang("SID_EQ_WHY_" + note.key), note.values);
    if (note.values.size() > 1 && note.values[1] != "1")
        text += " " + FillPeqReason(lang("SID_EQ_WHY_NOTE_LINES"), {note.values[1]});
    return text;
}

std::vector<std::string> PeqImport::NoteTexts() const {
    std::vector<std::string> out;
    for (const PeqReason& note : notes)
        out.push_back(PeqNoteText(note, [](const std::string& key) { return EnglishText(key); }));
    return out;
}

std::string PeqReason::Text() const {
    return FillPeqReason(EnglishText("SID_EQ_WHY_" + key), values);
}

std::string PeqImportResult::Message() const {
    return line > 0 ? "line " + std::to_string(line) + ": " + error : error;
}

PeqImportResult ImportPeqText(std::string_view text, int channel, const PeqImportOptions& options) {
    PeqImportResult result;
    auto refuse = [&](int line, PeqReason why) {
        result.line = line;
        result.error = why.Text();
        result.reason = std::move(why);
        return result;
    };
    if (channel < 0 || channel > 11) return refuse(0, {"NO_CHANNEL", {}});
    PeqImport import;
    import.channel = channel;
    import.processorValues = options.processorValues;
    std::vector<std::string> lines = Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].find('\0') != std::string::npos) return refuse(int(n) + 1, {"ZERO_BYTE", {}});
        lines[n] = std::string(Trim(lines[n]));
    }
    const std::vector<Section> sections = Sections(lines);
    if (!options.section.empty()) {
        if (std::none_of(sections.begin(), sections.end(),
                         [&](const Section& s) { return Picks(s.name, options.section); }))
            return refuse(0, sections.empty()
                                 ? PeqReason{"NO_SECTIONS", {options.section}}
                                 : PeqReason{"NO_SECTION", {options.section, Names(sections)}});
        import.section = options.section;
    } else if (sections.size() > 1) {
        for (const Section& section : sections) result.sections.push_back(section.name);
        return refuse(0, {"SECTIONS", {Names(sections)}});
    } else if (sections.size() == 1) {
        import.section = sections.front().name;
    }
    // What the file's commas are, from all its numbers, before any is read.
    CommaSigns signs;
    Reader survey(Commas::Decimal, &signs);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (StartsWithNoCase(lines[n], "Preamp:")) {
            const std::vector<std::string> t = Tokens(std::string_view(lines[n]).substr(7));
            if (!t.empty()) signs.Note(t[0], false);
        } else if (const auto body = FilterBody(lines[n])) {
            std::optional<FileFilter> ignored;
            PeqReason why;
            survey.ReadFilter(int(n) + 1, *body, ignored, why);
        }
    }
    Reader reader(signs.Reading(), nullptr);
    LeftOut leftOut;
    std::optional<std::string> inSection;  // none before the first Channel: line
    int filters = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int lineNo = static_cast<int>(n) + 1;
        const std::string_view line = lines[n];
        if (auto name = ChannelLine(line)) {
            inSection = *name;
            continue;
        }
        // Lines under a section not taken belong to other channels.
        if (inSection && !Picks(*inSection, import.section)) {
            if (FilterBody(line)) leftOut.OtherSection(lineNo, *inSection);
            continue;
        }
        if (StartsWithNoCase(line, "Preamp:")) {
            if (import.preampDb) return refuse(lineNo, {"PREAMP_TWICE", {}});
            std::vector<std::string> t = Tokens(line.substr(7));
            std::optional<double> db = t.empty() ? std::nullopt : Number(t[0], "DB");
            if (!db || t.size() > 2 || (t.size() == 2 && Upper(t[1]) != "DB"))
                return refuse(lineNo, {"PREAMP_VALUE", {}});
            import.preampDb = *db;
            continue;
        }
        if (leftOut.Take(lineNo, line)) continue;
        const auto body = FilterBody(line);
        if (!body) {
            // A header or a note, unless it reads like a filter gone wrong.
            const auto words = Tokens(line);
            if (std::any_of(words.begin(), words.end(),
                            [](const std::string& w) { return Upper(w) == "FC"; }))
                return refuse(lineNo, {"NOT_FILTER", {}});
            continue;
        }
        std::optional<FileFilter> filter;
        PeqReason why;
        if (!reader.ReadFilter(lineNo, *body, filter, why)) return refuse(lineNo, why);
        if (!filter) continue;
        ++filters;
        if (filters > unit::BandCount(channel))
            return refuse(
                lineNo,
                {"TOO_MANY", {ChannelWords(channel), std::to_string(unit::BandCount(channel))}});
        ImportedBand band;
        band.band = filters - 1;
        if (!FitBand(*filter, options.processorValues, band, why)) return refuse(lineNo, why);
        import.bands.push_back(band);
    }
    if (import.bands.empty()) return refuse(0, {"NO_FILTER", {}});
    import.notes = leftOut.Notes();
    RateImport(import);
    result.import = std::move(import);
    return result;
}

std::vector<PeqBandTarget> PeqImportTargets(const PeqImport& import, bool resetRest) {
    std::vector<PeqBandTarget> targets;
    for (const ImportedBand& b : import.bands) targets.push_back({b.band, b.device, b.bypass});
    if (resetRest)
        for (int b = static_cast<int>(import.bands.size()); b < unit::BandCount(import.channel);
             ++b)
            targets.push_back({b, LUnitControl::GetDefaultPeqBand(import.channel, b), true});
    return targets;
}

bool ApplyPeqImport(LUnitControl& model, const PeqImport& import, bool resetRest, PeqReason& why) {
    const int c = import.channel;
    const int before = model.GetGain(c) + kGainMinPosition;
    const auto after = PreampGainPosition(import, before, why);
    if (!after) return false;
    for (const PeqBandTarget& t : PeqImportTargets(import, resetRest))
        model.SetPeqBand(c, t.band, t.value, t.bypass);
    // The gain slider sends only when it moves.
    if (*after != before) model.SetGain(c, static_cast<std::uint16_t>(GainCodeOfPosition(*after)));
    return true;
}

std::optional<PeqReason> PeqPanelLockHolds(const PeqImport& import, std::uint8_t lockMask,
                                           std::uint8_t inputFlags, std::uint8_t outputFlags) {
    if (!(lockMask & lockbits::PanelInForce)) return std::nullopt;
    // The import edits the channel's bands and, with a preamp, its gain: held
    // as the lock holds those settings of the channel.
    const std::array<std::uint8_t, 3> flags{inputFlags, outputFlags, 0};
    auto holds = [&](std::string_view key) {
        const settings::Setting* s =
            settings::Find(ChannelName(import.channel) + "." + std::string(key));
        return s && settings::PanelLockHolds(*s, flags);
    };
    if (holds("peq.1.freq")) return PeqReason{"LOCK_EQ", {ChannelWords(import.channel)}};
    if (import.preampDb && holds("gain"))
        return PeqReason{"LOCK_GAIN", {ChannelWords(import.channel)}};
    return std::nullopt;
}

std::optional<int> PreampGainPosition(const PeqImport& import, int currentPosition,
                                      PeqReason& why) {
    if (!import.preampDb) return currentPosition;
    const double db = GainDb(currentPosition) + *import.preampDb;
    const auto position = GainPosition(db);
    if (!position)
        why = {"PREAMP_RANGE", {FormatC("%+.1f", *import.preampDb), FormatC("%.1f", db)}};
    return position;
}

}  // namespace ostrel
