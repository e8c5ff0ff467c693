#pragma once
// How a sequence tells that it failed: a kind, which a program acts on (the
// command line's exit status), and the language key of the message the
// window shows, with a detail line. No Qt here.

#include <string>
#include <string_view>

namespace ostrel {

enum class FailureKind {
    Refused,      // the processor refused a request, or a file was refused
    NoProcessor,  // no processor answered on the link
    LinkLost,     // the connection broke
    WrongUnit,    // the processor is of another type or version
    Locked,       // a lock holds: no usable password, or the panel lock
    Interrupted,  // the user ended the program meanwhile
};

struct SequenceFailure {
    FailureKind kind;
    std::string_view sidKey;  // empty: a failure with no message of the window's
    std::string detail;
};

}  // namespace ostrel
