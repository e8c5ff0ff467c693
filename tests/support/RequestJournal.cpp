/*
 * Records and checks what a run sent against text fixtures kept in the source tree. Normalise
 * turns raw request frames into a journal by dropping frames whose number depends on timing.
 * ToHex/FromHex and FormatFixture/ParseFixture convert between frames and fixture text.
 * FirstDifference, InOrderAmid and FirstByteDifference describe the first mismatch in words, and
 * Sha256Hex digests files too large to keep. The three Matches* checks share one flow: resolve the
 * fixture path, and when Recording() is on, write the fixture and pass; otherwise read it, parse
 * it and compare, failing on a missing file, a bad line or a difference.
 */
#include "RequestJournal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "LCmd.h"
#include "StatusProbes.h"
#include "TestPaths.h"

namespace journal {

namespace {

// The request code is the sixth byte. Frames of five bytes or fewer have no code, and Normalise
// treats their code as -1, which matches no request code it drops.
constexpr std::size_t kCodeAt = 5;  // 10 02 00 ID LEN CODE ...

// Opens in binary mode so the bytes come back untranslated. nullopt only when the file cannot be
// opened, which the checks report as a missing fixture.
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error from create_directories is ignored on purpose: if the folder cannot be made, the open
// fails, the flushed stream is bad and false comes back. An existing fixture is truncated, not
// appended to.
bool WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Views the bytes as characters without copying, so the span must outlive the returned view.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Prints to standard output so a recording run lists every fixture it rewrote, and always passes.
testing::AssertionResult Recorded(const std::filesystem::path& path, const std::string& what) {
    std::cout << "[ RECORDED ] " << path.string() << " (" << what << ")\n";
    return testing::AssertionSuccess() << "recorded " << path.string();
}

testing::AssertionResult Unwritable(const std::filesystem::path& path) {
    return testing::AssertionFailure() << "cannot write the fixture " << path.string();
}

testing::AssertionResult Missing(const std::filesystem::path& path) {
    return testing::AssertionFailure()
           << "no fixture " << path.string()
           << "; record it with OSTREL_RECORD_JOURNALS=1 in the environment";
}

// Appended after each journal and digest header, so FormatFixture turns it into comment lines and
// every such fixture tells how to renew it.
constexpr std::string_view kRecordHint =
    "Re-record: run the test that checks this file with OSTREL_RECORD_JOURNALS=1 "
    "in the environment.";

// ---- SHA-256 (FIPS 180-4) ----

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31, because n = 0 would shift left by 32. Every call here uses 2 to 25.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// One 64-byte block: 16 big-endian words are expanded to a 64-word schedule, mixed over 64 rounds,
// then added into h. The block must have 64 readable bytes.
void Compress(std::array<std::uint32_t, 8>& h, const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // Works on copies so that h changes only by the final addition of each variable.
    auto [a, b, c, d, e, f, g, hh] = h;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 =
            (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add{a, b, c, d, e, f, g, hh};
    for (std::size_t i = 0; i < 8; ++i) h[i] += add[i];
}

}  // namespace

Journal Normalise(std::span<const Frame> requests) {
    // Left out, because their number and place depend on timing:
    // - the level poll (0x40) and the keep-alive (0x12), which the window
    //   sends on timers;
    // - the link's resends: after a silent time-out the link writes its last
    //   request again, answered or not (the device is silent for a while when
    //   a locked device waits for its password, say). A resend is the same
    //   frame right after itself, with nothing written in between; a sequence
    //   that sends the same request twice in a row looks the same and is
    //   counted once too;
    // - the link's status probes: the unit status asked right after a long
    //   job whose answer was overdue (mcs::IsLongJob); the job written again
    //   after one is a resend.
    // Everything else is driven by a user action or a reply and comes in the
    // same order every time.
    Journal out;
    // previous is set only after the probe test, so a skipped probe never becomes previous. Trace:
    // job J, probe P, J again gives J kept, P skipped with previous still J, and the second J
    // dropped as a resend. A timer frame between two equal requests does become previous, so A,
    // keep-alive, A keeps both A frames.
    const Frame* previous = nullptr;  // the frame before, a probe left out
    for (const Frame& f : requests) {
        const int code = f.size() > kCodeAt ? f[kCodeAt] : -1;
        if (testsupport::IsStatusProbe(previous, f)) continue;
        const bool resend = previous != nullptr && f == *previous;
        previous = &f;
        if (resend || code == mcs::ReadLevels || code == mcs::KeepAlive) continue;
        out.push_back(f);
    }
    return out;
}

// High nibble first: 0x10 gives "10" and 0xAB gives "ab".
std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 0x0F]);
    }
    return s;
}

// Empty text gives an empty frame, not nullopt. "0A1f" gives {0x0a, 0x1f}, while an odd length or
// any other character, a space included, gives nullopt.
std::optional<Frame> FromHex(std::string_view text) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    Frame out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

// An empty header line becomes a bare "#" so that ParseFixture still skips it. getline adds no
// extra line for a trailing newline, and an empty journal yields comment lines only.
std::string FormatFixture(std::string_view header, const Journal& frames) {
    std::string out;
    std::istringstream lines{std::string(header)};
    for (std::string line; std::getline(lines, line);)
        out += line.empty() ? "#\n" : "# " + line + "\n";
    for (const Frame& f : frames) out += ToHex(f) + "\n";
    return out;
}

// A trailing CR is cut so fixtures checked out with CRLF endings still parse. number counts
// comment and blank lines too, starting at 1, so the reported line matches the line in the file.
std::optional<Journal> ParseFixture(std::string_view text, std::string* error) {
    Journal out;
    std::istringstream lines{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        auto frame = FromHex(line);
        if (!frame) {
            if (error) *error = "line " + std::to_string(number) + " is not hex: " + line;
            return std::nullopt;
        }
        out.push_back(std::move(*frame));
    }
    return out;
}

// std::mismatch with both ends handles journals of different lengths. With 3 expected frames and 2
// matching sent ones, index is 2, the expected frame is shown in hex and sent reads "(nothing
// more)".
std::optional<std::string> FirstDifference(const Journal& expected, const Journal& actual) {
    const auto [e, a] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (e == expected.end() && a == actual.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(e - expected.begin());
    std::ostringstream s;
    s << "the journals part at frame " << index << " (counted from 0) of " << expected.size()
      << " expected and " << actual.size() << " sent\n"
      << "  expected: " << (e == expected.end() ? "(nothing more)" : ToHex(*e)) << "\n"
      << "  sent:     " << (a == actual.end() ? "(nothing more)" : ToHex(*a));
    return s.str();
}

// k counts the expected requests matched so far. The loop stops once all are matched, so frames
// after the last match are not checked.
std::optional<std::string> InOrderAmid(const Journal& expected, const Journal& actual,
                                       std::span<const int> others) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < actual.size() && k < expected.size(); ++i) {
        if (actual[i] == expected[k]) {
            ++k;
            continue;
        }
        // A copy of the request just matched: a resend on a loaded machine.
        if (k > 0 && actual[i] == expected[k - 1]) continue;
        // A frame too short for a code gets -1, which is accepted only when others lists -1.
        const int code = actual[i].size() > kFrameCodeAt ? actual[i][kFrameCodeAt] : -1;
        if (std::find(others.begin(), others.end(), code) == others.end())
            return "request " + std::to_string(i) + " (code " + std::to_string(code) +
                   ") is none of the expected, which waits at its request " + std::to_string(k);
    }
    if (k < expected.size())
        return "expected request " + std::to_string(k) + " of " + std::to_string(expected.size()) +
               " never came";
    return std::nullopt;
}

// Shows up to 16 bytes starting 8 before the first difference: a difference at byte 20 shows bytes
// 12..27 of each string, and one at byte 3 starts at byte 0. A string that ends before from shows
// "(nothing more)".
std::optional<std::string> FirstByteDifference(std::span<const std::uint8_t> expected,
                                               std::span<const std::uint8_t> actual) {
    const auto [e, a] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (e == expected.end() && a == actual.end()) return std::nullopt;
    const auto at = static_cast<std::size_t>(e - expected.begin());
    // A few bytes on either side of the first difference.
    constexpr std::size_t kContext = 8;
    const std::size_t from = at > kContext ? at - kContext : 0;
    auto window = [&](std::span<const std::uint8_t> bytes) {
        if (from >= bytes.size()) return std::string("(nothing more)");
        return ToHex(bytes.subspan(from, std::min(2 * kContext, bytes.size() - from)));
    };
    std::ostringstream s;
    s << "the files part at byte " << at << " of " << expected.size() << " expected and "
      << actual.size() << " written; bytes from " << from << ":\n"
      << "  expected: " << window(expected) << "\n"
      << "  written:  " << window(actual);
    return s.str();
}

// Whole 64-byte blocks are compressed straight from the input, and only the tail is copied for
// padding.
std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::size_t whole = bytes.size() / 64 * 64;
    for (std::size_t at = 0; at < whole; at += 64) Compress(h, bytes.data() + at);
    // The tail, the 0x80 marker, zeros and the length in bits, big-endian.
    std::vector<std::uint8_t> tail(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end());
    tail.push_back(0x80);
    while (tail.size() % 64 != 56) tail.push_back(0);
    const std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
    for (int i = 7; i >= 0; --i) tail.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    for (std::size_t at = 0; at < tail.size(); at += 64) Compress(h, tail.data() + at);
    std::array<std::uint8_t, 32> digest{};
    // Each state word is written big-endian, four bytes a word.
    for (std::size_t i = 0; i < 32; ++i)
        digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return ToHex(digest);
}

// Points into the source tree, so a recording run rewrites the fixtures kept with the sources.
// WriteWhole creates any subfolders named in name.
std::filesystem::path FixturePath(std::string_view name) {
    return std::filesystem::path(ostrel::testpaths::SourceDir()) / "tests/fixtures/journals" /
           std::string(name);
}

// Only the exact value "1" turns recording on; any other value means the checks compare.
bool Recording() {
    const char* v = std::getenv("OSTREL_RECORD_JOURNALS");
    return v != nullptr && std::string_view(v) == "1";
}

// While recording, the check passes whatever the journal holds, failing only when the write fails,
// so a recording run cannot catch a changed journal.
testing::AssertionResult MatchesJournal(std::string_view name, std::string_view header,
                                        const Journal& journal) {
    const auto path = FixturePath(name);
    if (Recording()) {
        const std::string text =
            FormatFixture(std::string(header) + "\n" + std::string(kRecordHint), journal);
        if (!WriteWhole(path, text)) return Unwritable(path);
        return Recorded(path, std::to_string(journal.size()) + " frames");
    }
    const auto text = ReadWhole(path);
    if (!text) return Missing(path);
    std::string error;
    const auto expected = ParseFixture(*text, &error);
    // A parse error names the fixture path; a difference names the fixture by name.
    if (!expected) return testing::AssertionFailure() << path.string() << ": " << error;
    if (auto diff = FirstDifference(*expected, journal))
        return testing::AssertionFailure() << name << ": " << *diff;
    return testing::AssertionSuccess();
}

// The fixture is the raw bytes with no header, so it can hold no comment lines and is compared
// byte for byte.
testing::AssertionResult MatchesFile(std::string_view name, std::span<const std::uint8_t> bytes) {
    const auto path = FixturePath(name);
    if (Recording()) {
        if (!WriteWhole(path, AsText(bytes))) return Unwritable(path);
        return Recorded(path, std::to_string(bytes.size()) + " bytes");
    }
    const auto expected = ReadWhole(path);
    if (!expected) return Missing(path);
    const std::span<const std::uint8_t> want(
        reinterpret_cast<const std::uint8_t*>(expected->data()), expected->size());
    if (auto diff = FirstByteDifference(want, bytes))
        return testing::AssertionFailure() << name << ": " << *diff;
    return testing::AssertionSuccess();
}

testing::AssertionResult MatchesDigest(std::string_view name, std::string_view header,
                                       std::span<const std::uint8_t> bytes) {
    const auto path = FixturePath(name);
    const std::string digest = Sha256Hex(bytes);
    // The 64 hex digits from Sha256Hex always parse, so the digest is kept as one 32-byte frame
    // and shares the journal format and parser.
    const Journal line{*FromHex(digest)};
    if (Recording()) {
        const std::string text =
            FormatFixture(std::string(header) + "\n" + std::string(kRecordHint), line);
        if (!WriteWhole(path, text)) return Unwritable(path);
        return Recorded(path, "SHA-256 of " + std::to_string(bytes.size()) + " bytes");
    }
    const auto text = ReadWhole(path);
    if (!text) return Missing(path);
    std::string error;
    const auto expected = ParseFixture(*text, &error);
    if (!expected) return testing::AssertionFailure() << path.string() << ": " << error;
    // Rejects a fixture that does not hold exactly one non-comment line of 32 bytes before
    // comparing digests.
    if (expected->size() != 1 || (*expected)[0].size() != 32)
        return testing::AssertionFailure() << path.string() << " holds no SHA-256 line";
    if ((*expected)[0] != line[0])
        return testing::AssertionFailure() << name << ": the file's SHA-256 is " << digest
                                           << ", the fixture's " << ToHex((*expected)[0]);
    return testing::AssertionSuccess();
}

}  // namespace journal
