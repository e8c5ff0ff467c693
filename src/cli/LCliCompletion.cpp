/*
 * Builds two texts from the settings table: the bash completion script and the manual page's list
 * of settings. CompletionScript takes each command's first word from CommandNames. For every row
 * that has a words list, ValueCases tests which of those words `set` accepts and turns the result
 * into case arms. The script template is a raw string, and the commands and value arms are spliced
 * into it. ManualSettingsList writes one roff `.TP` entry per row, with its text escaped by Roff.
 */
#include "LCliCompletion.h"

#include <algorithm>
#include <vector>

#include "LCliArgs.h"
#include "LQuietServices.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace ostrel::cli {

namespace {

// The names of a row as a pattern of bash's case: a channel or an index is
// one character ("in.?", "peq.?"), a pair two ("interface.out.??").
std::string CasePattern(const settings::Row& row) {
    const bool pair = row.index == settings::Index::InputPair ||
                      row.index == settings::Index::OutputPair ||
                      row.index == settings::Index::DantePair;
    std::string key;
    for (const char* c = row.key; *c; ++c)
        key += *c == '#' ? (pair ? "??" : "?") : std::string(1, *c);
    // The scope adds the channel prefix. Channels gives two alternatives joined by " | ", which
    // bash's case reads as "either pattern", e.g. "in.?.KEY | out.?.KEY".
    switch (row.scope) {
        case settings::Scope::Unit:
            return key;
        case settings::Scope::Inputs:
            return "in.?." + key;
        case settings::Scope::Outputs:
            return "out.?." + key;
        case settings::Scope::Channels:
            return "in.?." + key + " | out.?." + key;
    }
    // Reached only for a scope value outside the enumerators, which gets the bare key.
    return key;
}

// A word as the completion offers it: its blanks go, which the value's
// reading ignores ("LowShelf" is "Low Shelf").
std::string Squeezed(const std::string& word) {
    std::string out;
    for (char c : word)
        if (c != ' ') out += c;
    return out;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// The words of a row that `set` takes for each of its settings, as a case
// of bash's per group of names that take the same: offered means taken.
std::string ValueCases(const settings::Row& row) {
    // Both objects are static, so the model is built once and shared by every row's check. `parse`
    // needs a model to judge a word against a setting's target.
    static ostrel::LQuietServices quiet;
    static const LUnitControl model(quiet);
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> groups;
    for (const settings::Setting& s : settings::All()) {
        if (s.row != &row) continue;
        std::vector<std::string> taken;
        for (const std::string& w : row.words()) {
            std::string why;
            // The squeezed word is both the one parsed and the one offered, so every word the
            // completion offers is one the parse accepted.
            if (row.parse(Squeezed(w), model, s.target, why)) taken.push_back(Squeezed(w));
        }
        // Settings whose accepted word lists are equal share one case arm. Groups keep the order
        // in which they first appear in All().
        const auto it = std::find_if(groups.begin(), groups.end(),
                                     [&](const auto& g) { return g.first == taken; });
        if (it != groups.end())
            it->second.push_back(s.name);
        else
            groups.push_back({taken, {s.name}});
    }
    std::string cases;
    for (const auto& [taken, names] : groups) {
        // A group with no accepted word gets no arm, so a name matching no arm completes with
        // empty values.
        if (taken.empty()) continue;
        std::string pattern = CasePattern(row);
        // With a single group, the row's pattern covers all of its names. With several groups,
        // each arm lists its own setting names instead, since the row pattern would also match the
        // other groups' names.
        if (groups.size() > 1) {
            pattern.clear();
            for (const std::string& n : names) pattern += (pattern.empty() ? "" : " | ") + n;
        }
        // The indentation matches the inner case block of the template this text is spliced into.
        cases.append("                    ").append(pattern).append(") values=\"");
        cases.append(Joined(taken)).append("\" ;;\n");
    }
    return cases;
}

// Puts a backslash before every hyphen and backslash, so roff prints "-" and "\" literally: "a-b"
// becomes "a\-b".
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string CompletionScript() {
    // The first word of each command ("peq" of "peq import"), once.
    std::vector<std::string> firsts;
    // "peq import" and "peq export" both give "peq", which is kept once. A name with no blank is
    // kept whole, because find returns npos and substr then takes everything.
    for (const std::string& name : CommandNames())
        if (const std::string w = name.substr(0, name.find(' '));
            std::find(firsts.begin(), firsts.end(), w) == firsts.end())
            firsts.push_back(w);
    const std::string commands = Joined(firsts);
    std::string values;
    for (const settings::Row& row : settings::Rows())
        if (row.words != nullptr) values += ValueCases(row);
    // The table's arms come before the `*.fir.file` arm, and bash's case takes the first arm that
    // matches.
    return R"(# bash completion for ostrel, made from its settings table (ostrel's
# LCliCompletion.cpp; a test holds this file to it): its options, commands,
# the names of the settings (from `ostrel names`, which needs no processor)
# and the words a value may be.
_ostrel() {
    local cur prev words cword
    _init_completion -n = || return
    local commands=")" +
           commands + R"("
    local options="--net --serial --usb --id --json --password-file --help --version"
    local command="" w
    for w in "${words[@]:1:cword-1}"; do
        case "$w" in
            --net | --serial | --id | --password-file | --to | --file | --preset | --into) ;;
            -*) ;;
            *) if [[ -z "$command" && " $commands " == *" $w "* ]]; then command=$w; fi ;;
        esac
    done
    case "$prev" in
        --serial | --password-file | --file | --into)
            _filedir
            return
            ;;
        --net | --id | --to | --preset) return ;;
    esac
    if [[ -z "$command" ]]; then
        if [[ "$cur" == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return
    fi
    case "$command" in
        get | set | names)
            local names
            if [[ "$command" == set && "$cur" == *=* ]]; then
                local name=${cur%%=*} values=""
                case "$name" in
)" + values +
           R"(                    *.fir.file)
                        cur=${cur#*=}
                        _filedir
                        COMPREPLY=("${COMPREPLY[@]/#/$name=}")
                        return
                        ;;
                esac
                mapfile -t COMPREPLY < <(compgen -P "$name=" -W "$values" -- "${cur#*=}")
                return
            fi
            names=$(ostrel names 2>/dev/null | cut -f1)
            if [[ "$command" == set ]]; then
                [[ "$cur" == -* ]] && { mapfile -t COMPREPLY < <(compgen -W "--file" -- "$cur"); return; }
                mapfile -t COMPREPLY < <(compgen -S = -W "$names" -- "$cur")
                compopt -o nospace
            else
                mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
            fi
            ;;
        show | diff)
            if [[ "$cur" == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "--preset" -- "$cur")
            else
                _filedir
                [[ "$command" == diff ]] && COMPREPLY+=($(compgen -W live -- "$cur"))
            fi
            ;;
        peq)
            if [[ "${words[2]}" != import && "${words[2]}" != export ]] || ((cword == 2)); then
                mapfile -t COMPREPLY < <(compgen -W "import export" -- "$cur")
            elif [[ "$cur" == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "--reset-rest --dry-run --into" -- "$cur")
            else
                _filedir
            fi
            ;;
        read | write | backup | restore) _filedir ;;
    esac
} && complete -F _ostrel ostrel
)";
}

std::string ManualSettingsList() {
    std::string text;
    for (const settings::Row& row : settings::Rows())
        text += ".TP\n.B " + settings::KeyPattern(row) + "\n" + Roff(settings::Takes(row)) + ".\n";
    return text;
}

}  // namespace ostrel::cli
