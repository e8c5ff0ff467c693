/*
 * Turns the result of a run into what the process writes and the status it exits with. While the
 * command runs, an Output collects either text lines or fields of a JSON document. Fail or Done
 * then calls Finish once, which writes the text or the document to the output stream and turns a
 * lost output into a status. DumpJson first copies the document and replaces each non-UTF-8 byte
 * in strings and keys with U+FFFD. ProgressBar redraws one stderr line in place and throttles
 * redraws of the same key to one per 100 ms.
 */
#include "LCliOutput.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "LEventLoop.h"
#include "LLanguage.h"
#include "LUtf8.h"

namespace ostrel::cli {

namespace {

// The exit status of each kind of failure.
constexpr struct {
    // A kind that has no row here falls back to kNoProcessor in ExitStatus.
    FailureKind kind;
    Status status;
} kFailureStatus[] = {
    {FailureKind::Refused, kRefused},         {FailureKind::Locked, kRefused},
    {FailureKind::NoProcessor, kNoProcessor}, {FailureKind::LinkLost, kNoProcessor},
    {FailureKind::WrongUnit, kNoProcessor},   {FailureKind::Interrupted, kSignalled},
};

// Writes and flushes; the errno of a failure (-1 when there is none), else 0.
int Write(std::FILE* out, std::string_view bytes) {
    // errno is cleared first so that a failure which sets no errno can be told apart, and the
    // caller then gets -1.
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The flush runs even after a short fwrite, so buffered bytes are pushed out before the result
    // is decided.
    if (std::fflush(out) == 0 && written) return 0;
    return errno != 0 ? errno : -1;
}

}  // namespace

int ExitStatus(FailureKind kind) {
    for (const auto& row : kFailureStatus)
        if (row.kind == kind)
            return row.status + (row.status == kSignalled ? device::LEventLoop::Signal() : 0);
    return kNoProcessor;
}

int WriteOutput(std::FILE* out, std::FILE* err, std::string_view bytes) {
    const int error = Write(out, bytes);
    if (error == 0) return kDone;
    // SIGPIPE is ignored, so that a link's socket reports its errors: the
    // pipe's reader went away, as `head` does once it has its lines.
    if (error == EPIPE) return kSignalled + SIGPIPE;
    // -1 from Write means no errno was set, so there is no strerror text to show.
    const char* why = error > 0 ? std::strerror(error) : "write error";
    std::fprintf(err, "ostrel: cannot write the output: %s\n", why);
    std::fflush(err);
    return kRefused;
}

namespace {

// Each byte that is no UTF-8 as U+FFFD, so that the library's writer, which
// would throw on it, writes the text.
std::string WholeUtf8(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A length of 0 from NextUtf8 marks a byte that starts no valid sequence; it gets one
        // U+FFFD, and the scan resumes at the next byte.
        const std::size_t n = NextUtf8(text, i).length;
        if (n == 0) {
            AppendUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

bool AllUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = NextUtf8(text, i).length;
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void MakeUtf8(Json& value) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        // A string is rebuilt only when it holds invalid bytes, so valid texts stay as they are.
        if (!AllUtf8(text)) text = WholeUtf8(text);
    } else if (value.is_array()) {
        for (Json& item : value) MakeUtf8(item);
    } else if (value.is_object()) {
        // Keys cannot be changed in place, so the object is rebuilt in its original order. Two
        // keys that become equal after replacement collapse into one, and the later value wins.
        Json whole = Json::object();
        for (auto& [key, item] : value.items()) {
            MakeUtf8(item);
            whole[AllUtf8(key) ? key : WholeUtf8(key)] = std::move(item);
        }
        value = std::move(whole);
    }
}

}  // namespace

std::string DumpJson(const Json& doc) {
    Json whole = doc;
    MakeUtf8(whole);
    // The replace handler backs up MakeUtf8; an indent of -1 gives the compact one-line form.
    return whole.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Output::Output(std::FILE* out, std::FILE* err, bool json, const std::string& command)
    : out_(out), err_(err), json_(json) {
    // command is set first, so it leads the document, because ordered_json keeps the order of
    // insertion.
    doc_["command"] = command;
}

void Output::Line(std::initializer_list<std::string_view> fields) {
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (field != fields.begin()) lines_ += '\t';
        lines_ += Escaped(*field);
    }
    lines_ += '\n';
}

void Output::Say(const std::string& text) const {
    std::fprintf(err_, "ostrel: %s\n", Escaped(text).c_str());
    std::fflush(err_);
}

int Output::Fail(int status, const std::string& why) {
    Say(why);
    doc_["ok"] = false;
    doc_["status"] = status;
    doc_["error"] = why;
    return Finish(status);
}

int Output::Done(int status) {
    doc_["ok"] = true;
    doc_["status"] = status;
    const int written = Finish(kDone);
    // A failed write overrides the run's own status; otherwise a status such as diff's 1 passes
    // through.
    return written != kDone ? written : status;
}

int Output::Finish(int status) {
    // Text output is written only on success, so a failure's lines are dropped because Say has
    // already told it on stderr; JSON is written either way.
    const std::string text = json_ ? DumpJson(doc_) + "\n" : status == kDone ? lines_ : "";
    if (text.empty()) return status;
    // A failure told already keeps its status and its one line.
    if (status != kDone) {
        Write(out_, text);
        return status;
    }
    return WriteOutput(out_, err_, text);
}

void ProgressBar::Show(int position, int maximum, std::string_view key) {
    using namespace std::chrono_literals;
    const auto now = Clock::now();
    const bool last = position >= maximum;
    // The last step, a new key, and the first draw are always drawn; only repeats of the same key
    // within 100 ms are skipped.
    const bool skip = !last && shown_ && now - lastDraw_ < 100ms && key == key_;
    position_ = position;
    maximum_ = maximum;
    // drawn_ records whether the stored position reached the screen, which End needs.
    drawn_ = !skip;
    if (skip) return;
    lastDraw_ = now;
    key_ = std::string(key);
    Draw();
}

void ProgressBar::End() {
    if (!shown_) return;
    // The count the sequence got to, not the last one drawn before it.
    if (!drawn_) Draw();
    std::fputc('\n', err_);
    std::fflush(err_);
    shown_ = false;
}

void ProgressBar::Draw() {
    constexpr int kWidth = 30;
    // For example, 7 of 20 steps fills 7*30/20 = 10 cells; a zero maximum draws an empty bar, and
    // clamp keeps out-of-range positions within 0..30.
    const int filled = maximum_ > 0 ? std::clamp(position_ * kWidth / maximum_, 0, kWidth) : 0;
    std::string text = EnglishText(key_);
    if (text.size() > 46) text.resize(46);
    // \x1b[K clears whatever a longer previous line left to the right.
    std::fprintf(err_, "\r%-46s [%s%s] %d/%d\x1b[K", text.c_str(),
                 std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(kWidth - filled), ' ').c_str(), position_, maximum_);
    std::fflush(err_);
    shown_ = true;
    drawn_ = true;
}

}  // namespace ostrel::cli
