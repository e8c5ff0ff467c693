/*
 * Serves HTTP/1.1 and each processor's event WebSocket on Asio. Accept asks LPeerSlots for a slot
 * by peer address. With a slot, it starts an HttpSession on a fresh strand; without one, it hands
 * the socket to a RefusedConnection that writes a ready-made 429 or 503. An HttpSession reads the
 * header, then the body, under separate timeouts, and asks Decide what the request is. It then
 * answers at once, serves a file, posts an API result back onto its strand, or gives its socket
 * and slot to a WsSession. A WsSession subscribes to its processor and writes events through a
 * bounded queue, throttling level messages to the client's rate. The processor list is swapped
 * whole under a mutex, and each request reads one shared snapshot of it.
 */
#include "LHttpServer.h"

#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iterator>
#include <sstream>

#include "LListen.h"
#include "LOwnerApi.h"
#include "LServiceText.h"
#include "LStaticFiles.h"

namespace ostrel::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

using namespace std::chrono_literals;

// A longer message fails the read, and OnRead then closes the stream.
constexpr std::size_t kWsMessageMax = 4096;  // what a client sends: {"levels": N}
// A connection refused at its accept is answered at once and closed once its
// peer has had this long to read the answer; more refusals than kMaxRefusing
// waiting so are closed without a word.
constexpr auto kRefusalLinger = 1s;
// Compared with the count that every live RefusedConnection holds up through refusing_.
constexpr int kMaxRefusing = 64;
// After the system refused to accept (no file descriptor left): a pause
// before the next accept, rather than a loop that spins.
constexpr auto kAcceptPause = 100ms;
constexpr const char* kContentSecurity =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self'; "
    "script-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

// The peer's address as the slots count it: an IPv4 peer of an IPv6 socket
// as IPv4.
std::string AddressText(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// ---- the event stream ----

class WsSession : public LEventSink, public std::enable_shared_from_this<WsSession> {
  public:
    // The slot taken at accept moves here with the socket, so after the upgrade the stream still
    // holds the place its HTTP connection took.
    WsSession(tcp::socket&& socket, LPeerSlots::Slot slot, std::shared_ptr<LProcessor> processor,
              std::shared_ptr<const OwnerProfile> owner)
        : ws_(std::move(socket)),
          slot_(std::move(slot)),
          processor_(std::move(processor)),
          owner_(std::move(owner)) {}

    void Run(http::request<http::string_body> req) {
        // The tcp_stream's HTTP-era expiry is cleared: from here the websocket's own timeouts
        // govern the connection.
        beast::get_lowest_layer(ws_).expires_never();
        // A client silent for half the idle time is pinged; one silent for
        // all of it (no pong either) is closed.
        websocket::stream_base::timeout timeouts;
        timeouts.handshake_timeout = LHttpServer::kWriteTime;
        timeouts.idle_timeout = LHttpServer::kWsIdle;
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.read_message_max(kWsMessageMax);
        const auto offered = OfferedProtocols(req);
        // The subprotocol is echoed only when "ostrel.v1" was offered. A client that offered just
        // "bearer.TOKEN" gets no protocol header, so its token is never sent back.
        const bool ours = std::find(offered.begin(), offered.end(), "ostrel.v1") != offered.end();
        ws_.set_option(websocket::stream_base::decorator([ours](websocket::response_type& res) {
            if (ours) res.set(http::field::sec_websocket_protocol, "ostrel.v1");
        }));
        ws_.async_accept(req, beast::bind_front_handler(&WsSession::OnAccept, shared_from_this()));
    }

    // Called from the processor's side: the owner filter runs there, and Queue is posted to the
    // strand, the only place queue_ and the flags are touched.
    void Deliver(std::shared_ptr<const std::string> text, bool levels) override {
        // An owner hears of the profile alone (LOwnerApi.h).
        if (owner_) {
            auto seen = OwnerEvent(*owner_, *text);
            // An event outside the owner's profile is not sent at all.
            if (!seen) return;
            text = std::make_shared<const std::string>(std::move(*seen));
        }
        asio::post(ws_.get_executor(),
                   [self = shared_from_this(), text, levels] { self->Queue(text, levels); });
    }
    // rate_ is atomic because this is read off the strand while OnRead writes it on the strand.
    int LevelRate() const override { return rate_; }
    void Gone(const std::string& reason) override {
        asio::post(ws_.get_executor(), [self = shared_from_this(), reason] { self->End(reason); });
    }

  private:
    void OnAccept(beast::error_code ec) {
        if (ec) return;
        // Subscribing comes only after a successful handshake, and subscribed_ tells Close and End
        // whether there is anything to unsubscribe. Events delivered from now on are posted to
        // this strand, so they run after this handler and the hello queued below is always the
        // first message.
        processor_->Subscribe(shared_from_this());
        subscribed_ = true;
        const Json device = processor_->Snapshot();
        Queue(std::make_shared<const std::string>(JsonText(Json{
                  {"type", "hello"}, {"device", owner_ ? OwnerDevice(*owner_, device) : device}})),
              false);
        Read();
    }

    void Read() {
        ws_.async_read(in_, beast::bind_front_handler(&WsSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        // A text message that is no UTF-8 fails the stream (Beast closes it
        // with 1007) and ends here too.
        if (ec) return Close();
        // A binary message is answered with an error, but the stream stays open and reading goes
        // on.
        const bool text = ws_.got_text();
        const std::string message = beast::buffers_to_string(in_.data());
        in_.consume(in_.size());
        // Parsing with exceptions off turns invalid JSON into a discarded value. That value is no
        // object, so it falls to the last "bad request" branch.
        const Json doc = text ? Json::parse(message, nullptr, false) : Json();
        if (!text) {
            QueueError("bad request", "a message is text: {\"levels\": RATE}");
        } else if (doc.is_object() && doc.contains("levels") && doc["levels"].is_number_integer()) {
            const auto rate = doc["levels"].get<long long>();
            // A rate of 0 stops level messages. LevelRatesChanged tells the processor that a
            // reader's rate moved.
            if (rate >= 0 && rate <= 20) {
                rate_ = static_cast<int>(rate);
                processor_->LevelRatesChanged();
            } else {
                QueueError("bad value", "levels is 0..20 a second");
            }
        } else {
            QueueError("bad request", "a message is {\"levels\": RATE}");
        }
        Read();
    }

    void QueueError(const char* error, const char* detail) {
        Queue(std::make_shared<const std::string>(
                  JsonText(Json{{"type", "error"}, {"error", error}, {"detail", detail}})),
              false);
    }

    void Queue(std::shared_ptr<const std::string> text, bool levels) {
        if (closed_) return;
        if (levels) {
            // With rate 0, level messages are dropped here, before the queue.
            if (rate_ <= 0) return;
            const auto now = std::chrono::steady_clock::now();
            // A little early is on time: the poll runs at the fastest reader's rate.
            const auto period = std::chrono::milliseconds(800 / rate_);
            if (now - lastLevels_ < period) return;
            lastLevels_ = now;
        }
        // The bound counts the message being written too. A reader at the bound is closed rather
        // than allowed to grow memory.
        if (queue_.size() >= LHttpServer::kMaxQueued) {
            // A reader this far behind holds nobody back: it is dropped.
            Close();
            return;
        }
        queue_.push_back(std::move(text));
        if (!writing_) Write();
    }

    // The message stays at the front of the queue until OnWrite, so the buffer the write reads
    // lives as long as the write.
    void Write() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(asio::buffer(*queue_.front()),
                        beast::bind_front_handler(&WsSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t) {
        writing_ = false;
        // Closed meanwhile (a reader dropped, the processor gone): what was
        // being written goes now, and nothing more.
        if (closed_) return queue_.clear();
        if (ec) return Close();
        queue_.pop_front();
        if (!queue_.empty()) Write();
    }

    // What waits goes; the message being written stays until its write ends,
    // as the write reads it until then.
    void DropQueued() {
        // While a write is in flight its front message must outlive it, so only the messages
        // behind it are erased.
        if (writing_ && !queue_.empty())
            queue_.erase(std::next(queue_.begin()), queue_.end());
        else
            queue_.clear();
    }

    void Close() {
        if (closed_) return;
        closed_ = true;
        DropQueued();
        // Unsubscribe takes the raw pointer, and only runs once the subscription was made in
        // OnAccept.
        if (subscribed_) processor_->Unsubscribe(this);
        beast::error_code ignored;
        // Errors are ignored, since the peer may already be gone.
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
    }

    // The processor is gone: the stream is closed with the reason (at most
    // the 123 bytes a close frame holds).
    void End(const std::string& reason) {
        if (closed_) return;
        // Before the handshake has finished there is no websocket to close politely, so the socket
        // is simply closed.
        if (!subscribed_) return Close();
        closed_ = true;
        DropQueued();
        // The close handshake has kWriteTime to finish; after that the stream's expiry fails it
        // and the handler below closes the socket.
        beast::get_lowest_layer(ws_).expires_after(LHttpServer::kWriteTime);
        // A close frame's payload is at most 125 bytes, two of them the code, which leaves 123 for
        // the reason.
        ws_.async_close(
            websocket::close_reason(websocket::close_code::going_away, reason.substr(0, 123)),
            [self = shared_from_this()](beast::error_code) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both,
                                                                     ignored);
                beast::get_lowest_layer(self->ws_).close();
            });
    }

    websocket::stream<beast::tcp_stream> ws_;
    LPeerSlots::Slot slot_;
    std::shared_ptr<LProcessor> processor_;
    std::shared_ptr<const OwnerProfile> owner_;  // null: the installer
    beast::flat_buffer in_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::atomic<int> rate_{0};
    std::chrono::steady_clock::time_point lastLevels_{};
    bool writing_ = false, closed_ = false, subscribed_ = false;
};

// ---- HTTP ----

class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    // The local address is taken once per connection, in AddressText's form; it stays empty if the
    // query fails.
    HttpSession(tcp::socket&& socket, LHttpServer& server, LPeerSlots::Slot slot)
        : stream_(std::move(socket)), server_(server), slot_(std::move(slot)) {
        beast::error_code ec;
        const auto local = stream_.socket().local_endpoint(ec);
        if (!ec) local_ = AddressText(local.address());
    }

    void Run() {
        // The first read is dispatched onto the stream's strand, so all of the session's handlers
        // run there.
        asio::dispatch(stream_.get_executor(),
                       beast::bind_front_handler(&HttpSession::Read, shared_from_this()));
    }

  private:
    void Read() {
        // A parser serves one message, so each request gets a fresh one, with its limits set
        // again.
        parser_.emplace();
        parser_->body_limit(LHttpServer::kBodyLimit);
        parser_->header_limit(LHttpServer::kHeaderLimit);
        // The header within its time of the last answer (an idle connection
        // is closed then too), however slowly it trickles in.
        stream_.expires_after(LHttpServer::kHeaderTime);
        http::async_read_header(
            stream_, buffer_, *parser_,
            beast::bind_front_handler(&HttpSession::OnHeader, shared_from_this()));
    }

    void OnHeader(beast::error_code ec, std::size_t n) {
        // A request without a body is complete once its header is in; such a request and any
        // header error go straight to OnRead.
        if (ec || parser_->is_done()) return OnRead(ec, n);
        // Then the body within its own.
        stream_.expires_after(LHttpServer::kBodyTime);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        // A peer that left, went silent or was cut off is closed without an answer.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
            ec == asio::error::eof)
            return Close();
        if (ec == http::error::body_limit)
            return SendError(413, "body too large", "a body is at most 1 MiB", false);
        // The error answers pass keep=false: after a malformed or oversized request, the rest of
        // the stream cannot be trusted to start a new request, so the connection ends after the
        // answer.
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return SendError(431, "header too large", "the header is at most 16 KiB", false);
        if (ec) return SendError(400, "bad request", "the request is no HTTP/1.1 request", false);
        auto req = parser_->release();
        keepAlive_ = req.keep_alive();
        version_ = req.version();
        corsOrigin_.clear();
        // A refused upgrade ends its connection.
        if (websocket::is_upgrade(req)) keepAlive_ = false;
        Decision d;
        try {
            // An exception from Decide becomes a 500 and is logged with the method and target.
            d = Decide(req, server_.Gate(), *server_.Processors(), local_);
        } catch (const std::exception& e) {
            LogLine(std::string(req.method_string()) + " " + std::string(req.target()) +
                    " failed: " + e.what());
            d = Decision{};
            d.answer = InternalError();
        }
        corsOrigin_ = std::move(d.corsOrigin);
        switch (d.kind) {
            case Decision::Kind::Answer:
                return Send(std::move(d.answer));
            case Decision::Kind::Events:
                // The socket, the slot and the request move to the WsSession. This session reads
                // nothing more, and it ends when its last handler is done.
                std::make_shared<WsSession>(stream_.release_socket(), std::move(slot_),
                                            std::move(d.processor), std::move(d.owner))
                    ->Run(std::move(req));
                return;
            case Decision::Kind::Api:
                // The answer may come from a processor's thread: it is posted
                // onto this connection's strand. Nothing is read meanwhile.
                stream_.expires_never();
                HandleApi(*server_.Processors(), server_.Gate().token.has_value(), d.caller, d.api,
                          [self = shared_from_this()](ApiResult result) {
                              asio::post(self->stream_.get_executor(),
                                         [self, result = std::move(result)]() mutable {
                                             self->Send(std::move(result));
                                         });
                          });
                return;
            case Decision::Kind::File:
                return ServeFile(req, d.path);
        }
    }

    void ServeFile(const http::request<http::string_body>& req, const std::string& path) {
        // Methods other than GET and HEAD get a 405 with an Allow header.
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            ApiResult r = ErrorResult(405, "method not allowed", "files are read with GET");
            r.allow = "GET, HEAD";
            return Send(std::move(r));
        }
        const StaticAnswer file = server_.Files().Get(
            path, AcceptsGzip(req[http::field::accept_encoding]), req[http::field::if_none_match]);
        // An error from the file store keeps the connection if the request asked for keep-alive.
        if (file.status >= 400) return SendError(file.status, file.error, file.detail, keepAlive_);
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(file.status), version_);
        res->set(http::field::server, "ostreld");
        res->set(http::field::content_type, file.contentType);
        res->set("Content-Security-Policy", kContentSecurity);
        res->set("X-Content-Type-Options", "nosniff");
        res->set("Referrer-Policy", "no-referrer");
        // Asked again each time, answered 304 while the content is the same.
        res->set(http::field::cache_control, "no-cache");
        res->set(http::field::etag, file.etag);
        res->set(http::field::vary, "Accept-Encoding");
        if (file.gzip) res->set(http::field::content_encoding, "gzip");
        // A 304 carries no body, so prepare_payload is not called.
        if (file.status == 304) {
            res->keep_alive(keepAlive_);
            return Write(res);
        }
        if (req.method() == http::verb::head) {
            // A HEAD answer gives the full body's length with no body.
            res->content_length(file.body->size());
        } else {
            res->body() = *file.body;
            res->prepare_payload();
        }
        res->keep_alive(keepAlive_);
        Write(res);
    }

    void SendError(unsigned status, const std::string& error, const std::string& detail,
                   bool keep) {
        keepAlive_ = keep && keepAlive_;
        Send(ErrorResult(status, error, detail));
    }

    void Send(ApiResult r) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(r.status), version_ ? version_ : 11);
        res->set(http::field::server, "ostreld");
        if (!r.contentType.empty()) res->set(http::field::content_type, r.contentType);
        res->set(http::field::cache_control, "no-store");
        res->set("X-Content-Type-Options", "nosniff");
        if (!r.allow.empty()) res->set(http::field::allow, r.allow);
        if (r.status == 401) res->set(http::field::www_authenticate, "Bearer");
        // Headers from the result are set after the defaults and may replace them.
        for (const auto& [name, value] : r.headers) res->set(name, value);
        if (!corsOrigin_.empty()) {
            res->set(http::field::access_control_allow_origin, corsOrigin_);
            res->set(http::field::vary, "Origin");
        }
        // A 204 must not carry a body, so its body stays empty and prepare_payload sets no length
        // for it.
        if (r.status != 204) res->body() = std::move(r.body);
        res->prepare_payload();
        res->keep_alive(keepAlive_);
        Write(res);
    }

    void Write(const std::shared_ptr<http::response<http::string_body>>& res) {
        // The whole answer must be written within kWriteTime.
        stream_.expires_after(LHttpServer::kWriteTime);
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                              // A write error or an answer without keep-alive ends the connection.
                              // Otherwise the next request is read under the header timeout.
                              if (ec || !res->keep_alive()) return self->Close();
                              self->Read();
                          });
    }

    void Close() {
        beast::error_code ignored;
        // Only the sending side is shut down before the close.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    LHttpServer& server_;
    LPeerSlots::Slot slot_;
    std::string local_;          // the address the connection came in on
    beast::flat_buffer buffer_;  // bounded by the parser's header limit
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keepAlive_ = false;
    unsigned version_ = 11;
    std::string corsOrigin_;  // of the request answered now
};

// A connection refused at its accept: its answer (429 or 503) is written at
// once, nothing of the request read, and the connection closed once the peer
// has read it or kRefusalLinger has passed.
class RefusedConnection : public std::enable_shared_from_this<RefusedConnection> {
  public:
    RefusedConnection(tcp::socket&& socket, std::string answer,
                      std::shared_ptr<std::atomic<int>> count)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          answer_(std::move(answer)),
          count_(std::move(count)) {
        // The count is shared with the server's refusing_, so Refuse can see how many refusals are
        // still lingering.
        ++*count_;
    }
    // Each pending handler holds a shared pointer, so the count drops only when the timer's and
    // the write's or reads' handlers have all finished.
    ~RefusedConnection() { --*count_; }

    void Run() {
        // The timer and the write run side by side on the socket's executor, the strand it was
        // accepted on. Whichever ends first closes the connection; Close cancels the timer, and
        // its handler then sees an error and does nothing.
        timer_.expires_after(kRefusalLinger);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->Close();
        });
        asio::async_write(socket_, asio::buffer(answer_),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              beast::error_code ignored;
                              // Shutting down the send side after the answer tells the peer
                              // nothing more is coming, while Drain keeps reading what it sends.
                              self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                              self->Drain();
                          });
    }

  private:
    // Reads what the peer sends until it closes: a connection closed with
    // unread bytes would be reset, and the answer lost with it.
    void Drain() {
        // Whatever arrives is read into sink_ and thrown away; the peer closing, or the socket
        // closing, ends the loop.
        socket_.async_read_some(asio::buffer(sink_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->Close();
                                    self->Drain();
                                });
    }

    void Close() {
        beast::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    std::string answer_;
    std::shared_ptr<std::atomic<int>> count_;
    std::array<char, 4096> sink_{};
};

std::string RefusalText(LPeerSlots::Refused why, int perPeer) {
    const bool peer = why == LPeerSlots::Refused::Peer;
    http::response<http::string_body> res(
        peer ? http::status::too_many_requests : http::status::service_unavailable, 11);
    res.set(http::field::server, "ostreld");
    res.set(http::field::content_type, kJsonType);
    res.set(http::field::cache_control, "no-store");
    res.set(http::field::retry_after, "1");
    res.keep_alive(false);
    res.body() =
        peer ? ErrorResult(429, "too many connections",
                           "this address holds " + std::to_string(perPeer) +
                               " connections already: close one, or wait for one to end")
                   .body
             : ErrorResult(503, "busy",
                           "the service serves " + std::to_string(LHttpServer::kMaxConnections) +
                               " connections already: try again shortly")
                   .body;
    res.prepare_payload();
    std::ostringstream text;
    // The answer is serialized once into complete HTTP text, which RefusedConnection writes as raw
    // bytes.
    text << res;
    return text.str();
}

}  // namespace

// The acceptor runs on its own strand, and the pause timer shares its executor, so Accept's
// handlers, the pause and Stop's post never run at the same time.
LHttpServer::LHttpServer(asio::io_context& ioc, ServerOptions options)
    : ioc_(ioc),
      options_(std::move(options)),
      files_(options_.webDir),
      slots_(options_.perPeer, kMaxConnections),
      acceptor_(asio::make_strand(ioc)),
      acceptPause_(acceptor_.get_executor()) {
    // listenHost is set before trust is copied into gate_, so the gate sees it.
    options_.trust.listenHost = options_.host;
    gate_.token = options_.token;
    gate_.trust = options_.trust;
    // Requests see an empty list until SetProcessors is called.
    processors_ = std::make_shared<const ProcessorList>();
}

LHttpServer::~LHttpServer() = default;

std::optional<std::string> LHttpServer::Listen() {
    if (auto problem = OpenListener(acceptor_, options_.host, options_.port, "--listen", "listen"))
        return problem;
    // The port is read back from the socket, so listening on port 0 reports the port actually
    // bound.
    port_ = acceptor_.local_endpoint().port();
    Accept();
    return std::nullopt;
}

void LHttpServer::Accept() {
    // Each accepted socket gets a new strand of its own.
    acceptor_.async_accept(asio::make_strand(ioc_), [this](beast::error_code ec,
                                                           tcp::socket socket) {
        // An aborted accept or a closed acceptor ends the loop: no Accept follows.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (ec) {
            // Any other accept error waits kAcceptPause before trying again, and tries only if the
            // acceptor is still open then.
            acceptPause_.expires_after(kAcceptPause);
            acceptPause_.async_wait([this](beast::error_code wait) {
                if (!wait && acceptor_.is_open()) Accept();
            });
            return;
        }
        beast::error_code peerError;
        const auto peer = socket.remote_endpoint(peerError);
        // If the peer's address cannot be read, the socket is dropped without an answer, and
        // accepting goes on.
        if (!peerError) {
            LPeerSlots::Refused why = LPeerSlots::Refused::None;
            if (auto slot = slots_.Take(AddressText(peer.address()), why))
                std::make_shared<HttpSession>(std::move(socket), *this, std::move(*slot))->Run();
            else
                Refuse(std::move(socket), why);
        }
        Accept();
    });
}

void LHttpServer::Refuse(tcp::socket socket, LPeerSlots::Refused why) {
    // With kMaxRefusing refusals still lingering, a further one is closed at once with no answer.
    if (refusing_->load() >= kMaxRefusing) {
        beast::error_code ignored;
        socket.close(ignored);
        return;
    }
    std::make_shared<RefusedConnection>(std::move(socket), RefusalText(why, options_.perPeer),
                                        refusing_)
        ->Run();
}

void LHttpServer::Stop() {
    // Closing is posted onto the acceptor's strand so it cannot race an accept handler.
    // Connections that are already open are not touched.
    asio::post(acceptor_.get_executor(), [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
        acceptPause_.cancel();
    });
}

void LHttpServer::SetProcessors(ProcessorList list) {
    // The new list is built outside the lock; a request still holding the old list keeps it alive
    // until that request is done.
    auto shared = std::make_shared<const ProcessorList>(std::move(list));
    std::lock_guard lock(mutex_);
    processors_ = std::move(shared);
}

std::shared_ptr<const ProcessorList> LHttpServer::Processors() const {
    std::lock_guard lock(mutex_);
    return processors_;
}

}  // namespace ostrel::service
