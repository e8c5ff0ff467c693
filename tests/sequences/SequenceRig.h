#pragma once
// The sequences on the fake host, with the model they fill, and a way to let
// the simulated device answer them without a link: each request goes to the
// device in the order it was sent and its reply comes straight back, as a
// link delivers one reply per request.

#include "DeviceSim.h"
#include "FakeSequenceHost.h"
#include "LCmd.h"
#include "LSequences.h"
#include "LUnitControl.h"

namespace seqtest {

struct SequenceRig {
    FakeSequenceHost host;
    LUnitControl model{host};
    ostrel::LSequences seq{host, model};
    EventLog events;

    SequenceRig() {
        host.sequences = &seq;
        seq.events = &events;
    }

    // A reply of the device (its ID by default the host's), answering the
    // oldest request not answered yet (none: a request of code 0).
    void Receive(std::uint8_t code, const BSTM& payload = {}, int id = -1) {
        const auto replyId = static_cast<std::uint8_t>(id < 0 ? host.deviceId : id);
        LCmd request;
        if (answered < host.sent.size()) request = LCmd(host.sent[answered++].frame, kFrameFull);
        seq.OnFrame(LCmd(devsim::DeviceSim::BuildReply(replyId, code, payload), kFrameFull),
                    request);
    }
    void Ack() { Receive(0x01); }

    // Connected and identified over a link of the kind, as after the identify
    // reply; the connect window saw the device answer.
    void Online(LinkKind kind = LinkKind::Net) {
        host.links.insert(kind);
        host.timeoutMs = 1000;
        host.maxRetries = 3;
        host.keepAliveOff = false;
        host.windows.connectWindow.found = true;
        seq.connected = seq.online = true;
    }

    // Lets the device answer every request not yet answered, and those the
    // answers bring, until none is left. Timers do not run meanwhile.
    void Converse(devsim::DeviceSim& device) {
        while (answered < host.sent.size()) {
            const BSTM frame = host.sent[answered++].frame;
            for (const devsim::Transmission& t : device.Receive(frame))
                if (!t.dropLink && !t.bytes.empty())
                    seq.OnFrame(LCmd(t.bytes, kFrameFull), LCmd(frame, kFrameFull));
        }
    }
    // Requests sent from now on only.
    void Forget() { answered = mark = host.sent.size(); }
    // The same, but the request sent last is in flight: the next reply answers it.
    void ForgetAllButTheLast() {
        mark = host.sent.size();
        answered = mark > 0 ? mark - 1 : 0;
    }
    std::vector<Sent> NewRequests() const { return host.Requests(mark); }

    std::size_t answered = 0;
    std::size_t mark = 0;
};

}  // namespace seqtest
