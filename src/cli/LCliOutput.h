#pragma once
// What `ostrel` tells: the result of a run (Output) as plain lines for
// people or as one JSON document (Json) for scripts, its messages on stderr,
// the progress bar on a terminal (ProgressBar), and the exit status each
// kind of failure ends with.

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LDeviceText.h"
#include "LSequenceFailure.h"

namespace ostrel::cli {

// Exit statuses.
enum Status : int {
    kDone = 0,
    kRefused = 1,      // the processor or a file refused, or the output was lost
    kUsage = 2,        // the command line is wrong
    kNoProcessor = 3,  // no processor, the link lost, or a wrong type or version
    kSignalled = 128,  // and the number of the signal that ended the run
};

// The exit status of each kind of failure; an interruption's holds the
// number of the signal.
int ExitStatus(FailureKind kind);

// Writes bytes to the output, whole; 0 when they are written, else the
// status of the run: a closed pipe ends it quietly as SIGPIPE would, any
// other failure is told in one line on err.
int WriteOutput(std::FILE* out, std::FILE* err, std::string_view bytes);

// The JSON document of a run: nlohmann-json's, its object members in the
// order they were set.
using Json = nlohmann::ordered_json;

// The document as one line, compact; a byte that is no UTF-8 becomes U+FFFD
// (each byte, as the terminal's escaping counts them).
std::string DumpJson(const Json& doc);

// What a terminal may be shown of a text, and the texts refused (LDeviceText.h).
using device::Escaped;
using device::FirstControlCharacter;
using device::FirstStrayByte;

// The output of one run: lines for people, or one JSON document.
class Output {
  public:
    Output(std::FILE* out, std::FILE* err, bool json, const std::string& command);
    // A line of the text output, shown when the run ends well: its fields,
    // escaped, between tabs.
    void Line(std::initializer_list<std::string_view> fields);
    void Line(std::string_view text) { Line({text}); }
    // A file as the text output, in place of lines.
    void File(std::string bytes) { lines_ = std::move(bytes); }
    // The document of the JSON output.
    Json& Doc() { return doc_; }
    // A message on stderr, one line, escaped.
    void Say(const std::string& text) const;
    // Tells a failure on stderr (and in the document); gives its status.
    int Fail(int status, const std::string& why);
    // Writes the result of a run that went well; gives its status, which a
    // lost output makes a failure.
    int Done() { return Done(kDone); }
    // The same for a result that has a status of its own (diff's 1).
    int Done(int status);

  private:
    int Finish(int status);
    std::FILE* out_;
    std::FILE* err_;
    bool json_;
    Json doc_;
    std::string lines_;
};

// The bar on a terminal: what goes on, the bar, the step count. Drawn at
// most every 100 ms; its end shows the count the transfer got to.
class ProgressBar {
  public:
    explicit ProgressBar(std::FILE* err) : err_(err) {}
    ~ProgressBar() { End(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    // The step, the steps in all, the language key of what goes on.
    void Show(int position, int maximum, std::string_view sidKey);
    // Ends the bar's line, when one is shown.
    void End();

  private:
    using Clock = std::chrono::steady_clock;
    void Draw();

    std::FILE* err_;
    bool shown_ = false;
    bool drawn_ = false;  // the latest position is on the screen
    int position_ = 0, maximum_ = 0;
    std::string key_;
    Clock::time_point lastDraw_{};
};

}  // namespace ostrel::cli
