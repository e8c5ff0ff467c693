#pragma once
// The link's status probes among the requests a simulator took: the unit
// status (mcs::kStatusProbe) the link asks right after a long job whose
// answer is overdue (mcs::IsLongJob, LLink). Their number depends on time:
// on a loaded machine a long job's answer may come late in any run. The
// journals and the sweeps that count requests leave them out; the job
// written again after one then stands right after itself, a resend. A
// status a sequence asks (the connect's, after the identity) stays. Plain
// C++, header only.

#include <cstdint>
#include <vector>

#include "LBstm.h"
#include "LCmd.h"
#include "LReplies.h"

namespace testsupport {

// `frame` comes right after `before` (null: first) and is a status probe.
inline bool IsStatusProbe(const BSTM* before, const BSTM& frame) {
    return frame.size() > kFrameCodeAt && frame[kFrameCodeAt] == mcs::kStatusProbe &&
           before != nullptr && before->size() > kFrameCodeAt &&
           mcs::IsLongJob((*before)[kFrameCodeAt]);
}

// The requests without the status probes, in order.
inline std::vector<BSTM> WithoutStatusProbes(const std::vector<BSTM>& requests) {
    std::vector<BSTM> out;
    out.reserve(requests.size());
    for (const BSTM& f : requests)
        if (!IsStatusProbe(out.empty() ? nullptr : &out.back(), f)) out.push_back(f);
    return out;
}

// How many of `requests` ask the unit status (the requests a device answered
// oddly, say): a status probe's answer lost or damaged costs no copy of a
// request when the job's own answer came, late, on a loaded machine.
inline int StatusRequests(const std::vector<BSTM>& requests) {
    int n = 0;
    for (const BSTM& f : requests)
        n += f.size() > kFrameCodeAt && f[kFrameCodeAt] == mcs::kStatusProbe;
    return n;
}

}  // namespace testsupport
