#pragma once
// The sweeps of odd answers (answered twice, late, lost, beside another
// frame) try every request code a journey or command sends, each way. A
// plain build runs every row. Under a sanitizer a row earns its cost (a
// whole window, or a run of `ostrel` with the sanitizer's start and leak
// scan, per row) only where it runs code that no other row runs, so there a
// sweep keeps one code of each path an odd answer takes through the pairing
// of answers (LAnswerPairing) and its resends:
//
// - a request answered with data takes a path of its own: its reply code,
//   and what its reply must repeat (a chunk, a block, a name) and hold;
// - every request answered by the acknowledgement takes the same one: the
//   answer is the same bytes, whatever the request;
// - a second, late or stray answer meets the request written after the
//   twisted one, so the kind of that next request is part of the path.
//
// The rows left out differ from a row kept only in the request code's byte;
// the window or the command handles their good answers in the good run as
// well, under the sanitizer too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "LBstm.h"
#include "LCmd.h"
#include "LReplies.h"

namespace testsupport {

// Every row of a sweep, or one of each path: a build with a sanitizer,
// unless the environment variable OSTREL_TEST_EVERY_ROW is set (to 1).
inline bool EverySweepRow() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const char* every = std::getenv("OSTREL_TEST_EVERY_ROW");
    return every != nullptr && std::string_view(every) == "1";
#else
    return true;
#endif
}

// The path of the answer to `request` in the pairing: the acknowledgement's
// for every request it answers, else the request's own.
inline std::uint8_t AnswerPath(std::uint8_t request) {
    return mcs::AnswerCode(request) == mcs::Ack ? mcs::Ack : request;
}

// A well-formed frame that comes before the answer of `request`, while it
// waits: taken for its answer if it has the code of that answer, else
// dropped as not fitting, whatever its code. So of the frames tried there,
// under a sanitizer, those of the answer's code and one other are kept.
inline bool FrameBeforeTheAnswerIsWorthARow(std::uint8_t request, std::uint8_t frame,
                                            bool oneOtherKept) {
    return EverySweepRow() || mcs::AnswerCode(request) == frame || !oneOtherKept;
}

// Of `tried` (request code -> its occurrence twisted, counted from the
// request `from` of `requests`, the first one if 0: every one), keeps the
// first code of each path (AnswerPath of the code and of the request written
// after its twisted occurrence), unless EverySweepRow. The keep-alive and the
// level polls come with time, so they are no request's next one.
inline void KeepOneCodeOfEachPath(std::map<std::uint8_t, int>& tried,
                                  const std::vector<BSTM>& requests, std::size_t from = 0) {
    if (EverySweepRow()) return;
    auto codeAt = [&](std::size_t i) {
        return requests[i].size() > kFrameCodeAt ? requests[i][kFrameCodeAt] : std::uint8_t{0};
    };
    auto comesWithTime = [](std::uint8_t code) {
        return code == mcs::KeepAlive || code == mcs::ReadLevels;
    };
    std::set<std::pair<std::uint8_t, std::uint8_t>> paths;
    for (auto it = tried.begin(); it != tried.end();) {
        const auto [code, occurrence] = *it;
        std::uint8_t next = 0;  // none: the run ends
        int seen = 0;
        for (std::size_t i = from; i < requests.size(); ++i) {
            if (codeAt(i) != code || ++seen < std::max(occurrence, 1)) continue;
            for (std::size_t j = i + 1; j < requests.size(); ++j)
                if (!comesWithTime(codeAt(j))) {
                    next = AnswerPath(codeAt(j));
                    break;
                }
            break;
        }
        if (paths.insert({AnswerPath(code), next}).second)
            ++it;
        else
            it = tried.erase(it);
    }
}

// Of `tried` (request code -> its case), keeps the codes sent past the part
// the run `requests` shares from its start with another run of the sweep,
// `other`, unless EverySweepRow: an answer twisted in that part meets the
// very same exchange in both (the connect's read of two commands).
template <typename T>
void KeepCodesPastTheSharedStart(std::map<std::uint8_t, T>& tried,
                                 const std::vector<BSTM>& requests,
                                 const std::vector<BSTM>& other) {
    if (EverySweepRow()) return;
    std::size_t shared = 0;
    while (shared < requests.size() && shared < other.size() && requests[shared] == other[shared])
        ++shared;
    std::set<std::uint8_t> past;
    for (std::size_t i = shared; i < requests.size(); ++i)
        if (requests[i].size() > kFrameCodeAt) past.insert(requests[i][kFrameCodeAt]);
    std::erase_if(tried, [&](const auto& kv) { return !past.count(kv.first); });
}

}  // namespace testsupport
