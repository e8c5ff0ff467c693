/*
 * Serves the processor's own protocol to clients on a TCP port and answers discovery probes on
 * UDP, with both admitting only the peers that ParsePeerRules' rules allow. Listen opens the
 * acceptor and then binds UDP at the same address. Accept admits a peer only while the client
 * count is under its limit and the processor reports itself online. Each Client splits its bytes
 * into frames and queues them, then hands one at a time to the processor's thread as a job
 * (LProcessorCore::Forward), writing each answer back before the next goes. A shared atomic
 * counter counts the live Client objects.
 */
#include "LForwarder.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <charconv>
#include <deque>
#include <iostream>

#include "LCmd.h"
#include "LFramer.h"
#include "LListen.h"
#include "LNetDiscovery.h"

namespace ostrel::service {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;

namespace {

void SayOfForward(const std::string& text) {
    std::cerr << "ostreld: " << text << std::endl;
}

std::string TrimmedEntry(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}

// The bytes of an address, IPv4 as its IPv6-mapped form so that both compare.
std::array<std::uint8_t, 16> MappedBytes(const asio::ip::address& a) {
    if (a.is_v6()) return a.to_v6().to_bytes();
    return asio::ip::make_address_v6(asio::ip::v4_mapped, a.to_v4()).to_bytes();
}

// The device's answer to the end command: the processor itself is not
// ended for one client, which only goes.
BSTM Acknowledgement(std::uint8_t deviceId) {
    // The check byte is the XOR of all eight bytes before it, the framing bytes included; the ID
    // is the one the client's request gave.
    BSTM frame{kFrameDle, kFrameStx, deviceId, 0x00, 0x01, mcs::Ack, kFrameDle, kFrameEtx};
    std::uint8_t check = 0;
    for (std::uint8_t b : frame) check ^= b;
    frame.push_back(check);
    return frame;
}

}  // namespace

std::optional<std::vector<PeerRule>> ParsePeerRules(const std::string& text, std::string& error) {
    std::vector<PeerRule> rules;
    std::size_t at = 0;
    // The bound is <= so that the entry after the last comma is visited; the break below ends the
    // loop after it.
    while (at <= text.size()) {
        const auto end = std::min(text.find(',', at), text.size());
        const std::string entry = TrimmedEntry(std::string_view(text).substr(at, end - at));
        at = end + 1;
        const auto slash = entry.find('/');
        boost::system::error_code ec;
        PeerRule rule;
        rule.address = asio::ip::make_address(entry.substr(0, slash), ec);
        const int bits = !ec && rule.address.is_v4() ? 32 : 128;
        rule.prefix = bits;
        if (!ec && slash != std::string::npos) {
            const std::string n = entry.substr(slash + 1);
            int value = -1;
            const auto [p, e] = std::from_chars(n.data(), n.data() + n.size(), value);
            // "/33" on IPv4, "/ 8", "/8x" and a bare "/" are all refused; a missing /BITS keeps
            // the whole address (32 or 128 bits).
            if (n.empty() || e != std::errc() || p != n.data() + n.size() || value < 0 ||
                value > bits)
                ec = asio::error::invalid_argument;
            rule.prefix = value;
        }
        if (ec || entry.empty()) {
            error =
                "--forward-allow takes addresses and networks (ADDR or ADDR/BITS) "
                "separated by commas, not '" +
                entry + "'";
            return std::nullopt;
        }
        // An IPv4 /8 becomes 104 bits of the mapped form, which covers the 96-bit ::ffff: prefix
        // as well.
        if (rule.address.is_v4()) rule.prefix += 96;  // compared in the IPv6-mapped form
        rules.push_back(rule);
        if (end == text.size()) break;
    }
    return rules;
}

bool PeerAllowed(const std::vector<PeerRule>& rules, const asio::ip::address& peer) {
    asio::ip::address a = peer;
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    if (rules.empty()) return a.is_loopback();
    const auto bytes = MappedBytes(a);
    for (const PeerRule& r : rules) {
        const auto want = MappedBytes(r.address);
        bool match = true;
        for (int bit = 0; bit < r.prefix && match; ++bit) {
            const int i = bit / 8, shift = 7 - bit % 8;
            match = ((bytes[std::size_t(i)] >> shift) & 1) == ((want[std::size_t(i)] >> shift) & 1);
        }
        if (match) return true;
    }
    return false;
}

// ---- one client of the forwarded port ----

class LForwarder::Client : public LEventSink, public std::enable_shared_from_this<Client> {
  public:
    // The count was raised in Accept before this runs; the destructor lowers it, so a client
    // counts until the last handler holding it is gone.
    Client(tcp::socket socket, std::shared_ptr<LProcessor> processor,
           std::shared_ptr<std::atomic<int>> count, std::string peer)
        : socket_(std::move(socket)),
          processor_(std::move(processor)),
          count_(std::move(count)),
          peer_(std::move(peer)) {}
    ~Client() override { --*count_; }

    void Start() {
        // shared_from_this needs the Client to be owned by a shared_ptr already, so this cannot
        // run in the constructor. Subscribing first lets an offline event close a client that is
        // still waiting to read.
        processor_->Subscribe(shared_from_this());
        Read();
    }

    // LEventSink: only the processor going offline matters here (the
    // clients lose the link as they would lose the processor's).
    void Deliver(std::shared_ptr<const std::string> text, bool levels) override {
        if (levels) return;
        // Parsed without exceptions: a text that does not parse is not an object and is ignored.
        const Json message = Json::parse(*text, nullptr, false);
        // Only {"type":"online","online":false} closes the client; a message with no "online" key
        // counts as online. Close is posted to the socket's executor so it runs where the socket's
        // handlers run.
        if (message.is_object() && message.value("type", "") == "online" &&
            !message.value("online", true))
            asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
    }
    int LevelRate() const override { return 0; }

  private:
    void Read() {
        socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](
                                                           boost::system::error_code ec,
                                                           std::size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(boost::system::error_code ec, std::size_t n) {
        // After Close the pending read still completes; returning here ends the read chain so the
        // Client can be freed.
        if (closed_) return;
        if (ec) {
            PeerGone();
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            framer_.Push(buffer_[i], [this](const BSTM& frame) {
                waiting_.push_back(frame);
                return true;
            });
        // Any dropped or overlong bytes end the client at once, even if good frames were queued in
        // the same read.
        if (framer_.Dropped() > 0 || framer_.TooLong() > 0) {
            SayOfForward("forward: closed the connection of " + peer_ +
                         ": it sent bytes that are no request frames");
            Close();
            return;
        }
        if (waiting_.size() > kMaxWaiting) {
            SayOfForward("forward: closed the connection of " + peer_ + ": more than " +
                         std::to_string(kMaxWaiting) + " requests waiting");
            Close();
            return;
        }
        // Next starts a request only if none is in flight; Read re-arms so there is always exactly
        // one read outstanding.
        Next();
        Read();
    }

    // The client has closed its end (or can no longer be written to). The
    // requests it sent before that still go to the processor, as a
    // processor's own port would take them: the restart that ends a unit
    // download is written just before the editor closes its connection.
    // Their answers go nowhere.
    void PeerGone() {
        if (peerGone_) return;
        peerGone_ = true;
        // Recorded for Close, which tells the processor core whether the client left in the middle
        // of its requests.
        leftBusy_ = inFlight_ || !waiting_.empty();
        if (!inFlight_ && waiting_.empty()) Close();
    }

    // The next waiting request goes to the processor once the last is answered.
    void Next() {
        if (closed_ || inFlight_) return;
        if (waiting_.empty()) {
            if (peerGone_) Close();
            return;
        }
        BSTM frame = std::move(waiting_.front());
        waiting_.pop_front();
        if (frame.size() > kFrameCodeAt && frame[kFrameCodeAt] == mcs::EndConnection) {
            if (peerGone_) {
                Close();  // no one to acknowledge it to
                return;
            }
            // The client ends its link, not the processor's: answered here,
            // and the connection closes once the answer is out.
            inFlight_ = true;
            // The acknowledgement buffer is held by the handler until the write completes.
            auto ack = std::make_shared<BSTM>(Acknowledgement(frame[kFrameRequestIdAt]));
            // A client that ended its link so has no request left unanswered.
            asio::async_write(
                socket_, asio::buffer(*ack),
                [self = shared_from_this(), ack](boost::system::error_code, std::size_t) {
                    // inFlight_ is cleared before Close so that an orderly end is not reported as
                    // busy unless requests still wait.
                    self->inFlight_ = false;
                    self->Close();
                });
            return;
        }
        inFlight_ = true;
        auto self = shared_from_this();
        // Not held to the edits' bound: a client has one request in flight.
        const auto taken = processor_->Job(
            [self, frame](LProcessorCore& core) {
                // Forward runs on the processor's thread; its answer is posted back to the
                // socket's executor, where all of this Client's state is touched.
                core.Forward(frame, [self](std::optional<BSTM> answer) {
                    asio::post(self->socket_.get_executor(),
                               [self, answer = std::move(answer)] { self->OnAnswer(answer); });
                });
            },
            LProcessor::Bound::None);
        // A job the processor does not take ends the client, since its request would never be
        // answered.
        if (taken != LProcessor::Queued::Taken) Close();
    }

    void OnAnswer(const std::optional<BSTM>& answer) {
        if (closed_) return;
        if (!answer) {
            Close();  // the processor went offline or did not answer
            return;
        }
        // With the peer gone the answer is dropped and the next waiting request goes out; Next
        // closes once the queue is empty.
        if (peerGone_) {
            inFlight_ = false;
            Next();
            return;
        }
        auto bytes = std::make_shared<BSTM>(*answer);
        asio::async_write(
            socket_, asio::buffer(*bytes),
            [self = shared_from_this(), bytes](boost::system::error_code ec, std::size_t) {
                if (self->closed_) return;
                self->inFlight_ = false;
                // A failed write is treated as the peer gone: what still waits is sent, and its
                // answers are discarded.
                if (ec) self->PeerGone();
                self->Next();
            });
    }

    void Close() {
        // Close may be reached from several paths; only the first one acts.
        if (closed_) return;
        closed_ = true;
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        processor_->Unsubscribe(this);
        const bool busy = leftBusy_ || inFlight_ || !waiting_.empty();
        // The processor core decides on the busy flag whether to announce the departure and read
        // the processor back.
        processor_->Job(
            [peer = peer_, busy](LProcessorCore& core) { core.ForwardClientLeft(peer, busy); },
            LProcessor::Bound::None);
    }

    tcp::socket socket_;
    std::shared_ptr<LProcessor> processor_;
    std::shared_ptr<std::atomic<int>> count_;
    const std::string peer_;
    std::array<std::uint8_t, 512> buffer_{};
    LFramer framer_{9, LFramer::Mode::Frames};
    std::deque<BSTM> waiting_;
    bool inFlight_ = false;
    bool peerGone_ = false;  // reading has ended; what waits still goes out
    bool leftBusy_ = false;  // requests were waiting or in flight as it went
    bool closed_ = false;
};

// ---- the port ----

LForwarder::LForwarder(asio::io_context& ioc, ForwardOptions options,
                       std::function<std::shared_ptr<LProcessor>()> processor)
    : ioc_(ioc),
      options_(std::move(options)),
      processor_(std::move(processor)),
      acceptor_(asio::make_strand(ioc)),
      udp_(asio::make_strand(ioc)) {}

LForwarder::~LForwarder() = default;

std::optional<std::string> LForwarder::Listen() {
    if (auto problem =
            OpenListener(acceptor_, options_.host, options_.port, "--forward", "forward"))
        return problem;
    boost::system::error_code ec;
    const auto address = acceptor_.local_endpoint().address();
    // The port is read back from the socket, so the log and discovery use the port actually bound.
    port_ = acceptor_.local_endpoint().port();
    Accept();

    // Discovery shares the TCP port's number, except on the device's own TCP port, where the
    // device's discovery port is used instead.
    const std::uint16_t probePort = port_ == kDeviceTcpPort ? kDiscoveryPort : port_;
    const udp::endpoint probeAt(address, probePort);
    udp_.open(probeAt.protocol(), ec);
    if (!ec) udp_.bind(probeAt, ec);
    // A UDP port that cannot be had is only logged: forwarding still goes, without discovery
    // answers.
    if (ec) {
        SayOfForward("forward: no discovery answers: cannot bind UDP " + options_.host + ":" +
                     std::to_string(probePort) + ": " + ec.message());
        udp_.close(ec);
    } else {
        discoveryPort_ = probePort;
        ReceiveProbe();
    }
    return std::nullopt;
}

void LForwarder::Stop() {
    // Each close is posted to its own strand, so it runs in order with that socket's handlers. The
    // pending accept or receive then ends, and neither re-arms once its socket is closed.
    asio::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    });
    asio::post(udp_.get_executor(), [this] {
        boost::system::error_code ignored;
        udp_.close(ignored);
    });
}

void LForwarder::Accept() {
    // Every accepted socket gets its own strand, which its Client's handlers then run on.
    acceptor_.async_accept(asio::make_strand(ioc_), [this](boost::system::error_code ec,
                                                           tcp::socket socket) {
        if (!ec) {
            boost::system::error_code e2;
            const auto remote = socket.remote_endpoint(e2);
            const std::string peer =
                e2 ? std::string("?")
                   : remote.address().to_string() + ":" + std::to_string(remote.port());
            // The processor is fetched anew for each connection and may be null, which refuses the
            // peer like an offline processor.
            auto processor = processor_ ? processor_() : nullptr;
            if (e2 || !PeerAllowed(options_.allow, remote.address())) {
                SayOfForward("forward: refused " + peer +
                             ": not an address --forward-allow admits");
                socket.close(e2);
            } else if (clients_->load() >= kMaxClients) {
                SayOfForward("forward: refused " + peer + ": " + std::to_string(kMaxClients) +
                             " clients are connected already");
                socket.close(e2);
            } else if (!processor || !processor->Snapshot().value("online", false)) {
                // As a processor that is not there: the connection ends.
                socket.close(e2);
            } else {
                socket.set_option(tcp::no_delay(true), e2);
                ++*clients_;
                std::make_shared<Client>(std::move(socket), std::move(processor), clients_, peer)
                    ->Start();
            }
        }
        // Accepting resumes after an error as well; only a closed acceptor ends the loop.
        if (acceptor_.is_open()) Accept();
    });
}

void LForwarder::ReceiveProbe() {
    udp_.async_receive_from(
        asio::buffer(probe_), prober_, [this](boost::system::error_code ec, std::size_t n) {
            // Errors other than an abort re-arm the receive, so one bad datagram does not end
            // discovery.
            if (ec == asio::error::operation_aborted || !udp_.is_open()) return;
            if (!ec && PeerAllowed(options_.allow, prober_.address())) {
                const BSTM got(probe_.begin(), probe_.begin() + static_cast<std::ptrdiff_t>(n));
                // The probe text and the framed discovery request are answered;
                // the frame copies a client also sends here are not requests.
                if (got == netd::DiscoveryProbe() || got == netd::DiscoveryRequest()) {
                    static const std::string kAnswer = "Ostrel";
                    boost::system::error_code ignored;
                    udp_.send_to(asio::buffer(kAnswer), prober_, 0, ignored);
                }
            }
            ReceiveProbe();
        });
}

}  // namespace ostrel::service
