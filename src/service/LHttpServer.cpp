#include "LHttpServer.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

#include "LListen.h"
#include "LOwnerApi.h"
#include "LStaticFiles.h"

namespace ostrel::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* kApiPrefix = "/api/v1";
constexpr std::size_t kWsMessageMax = 4096;  // what a client sends: {"levels": N}
constexpr const char* kContentSecurity =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src 'self'; "
    "script-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

// The subprotocols a WebSocket upgrade offers, in order.
std::vector<std::string> OfferedProtocols(const http::request<http::string_body>& req) {
    std::vector<std::string> out;
    std::string_view list = req[http::field::sec_websocket_protocol];
    while (!list.empty()) {
        const auto comma = std::min(list.find(','), list.size());
        std::string_view item = list.substr(0, comma);
        list.remove_prefix(std::min(comma + 1, list.size()));
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        out.emplace_back(item);
    }
    return out;
}

// The token a request carries: "Authorization: Bearer TOKEN", or for a
// WebSocket upgrade the offered subprotocol "bearer.TOKEN".
std::string GivenToken(const http::request<http::string_body>& req, bool upgrade) {
    const std::string_view auth = req[http::field::authorization];
    constexpr std::string_view bearer = "Bearer ";
    if (auth.size() > bearer.size() && auth.substr(0, bearer.size()) == bearer)
        return std::string(auth.substr(bearer.size()));
    if (!upgrade) return {};
    for (const std::string& p : OfferedProtocols(req))
        if (p.rfind("bearer.", 0) == 0) return p.substr(7);
    return {};
}

// ---- the event stream ----

class WsSession : public LEventSink, public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(tcp::socket&& socket, LHttpServer& server, std::shared_ptr<LProcessor> processor,
              std::shared_ptr<const OwnerProfile> owner)
        : ws_(std::move(socket)),
          server_(server),
          processor_(std::move(processor)),
          owner_(std::move(owner)) {
        ++server_.connections;
    }
    ~WsSession() override { --server_.connections; }

    void Run(http::request<http::string_body> req) {
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kWsMessageMax);
        const auto offered = OfferedProtocols(req);
        const bool ours = std::find(offered.begin(), offered.end(), "ostrel.v1") != offered.end();
        ws_.set_option(websocket::stream_base::decorator([ours](websocket::response_type& res) {
            if (ours) res.set(http::field::sec_websocket_protocol, "ostrel.v1");
        }));
        ws_.async_accept(req, beast::bind_front_handler(&WsSession::OnAccept, shared_from_this()));
    }

    void Deliver(std::shared_ptr<const std::string> text, bool levels) override {
        // An owner hears of the profile alone (LOwnerApi.h).
        if (owner_) {
            auto seen = OwnerEvent(*owner_, *text);
            if (!seen) return;
            text = std::make_shared<const std::string>(std::move(*seen));
        }
        asio::post(ws_.get_executor(),
                   [self = shared_from_this(), text, levels] { self->Queue(text, levels); });
    }
    int LevelRate() const override { return rate_; }

  private:
    void OnAccept(beast::error_code ec) {
        if (ec) return;
        processor_->Subscribe(shared_from_this());
        subscribed_ = true;
        const Json device = processor_->Snapshot();
        Queue(std::make_shared<const std::string>(Json{
                  {"type", "hello"},
                  {"device", owner_ ? OwnerDevice(*owner_, device)
                                    : device}}.dump()),
              false);
        Read();
    }

    void Read() {
        ws_.async_read(in_, beast::bind_front_handler(&WsSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        if (ec) return Close();
        const std::string text = beast::buffers_to_string(in_.data());
        in_.consume(in_.size());
        const Json doc = Json::parse(text, nullptr, false);
        if (doc.is_object() && doc.contains("levels") && doc["levels"].is_number_integer()) {
            const auto rate = doc["levels"].get<long long>();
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
                  Json{{"type", "error"}, {"error", error}, {"detail", detail}}.dump()),
              false);
    }

    void Queue(std::shared_ptr<const std::string> text, bool levels) {
        if (closed_) return;
        if (levels) {
            if (rate_ <= 0) return;
            const auto now = std::chrono::steady_clock::now();
            // A little early is on time: the poll runs at the fastest reader's rate.
            const auto period = std::chrono::milliseconds(800 / rate_);
            if (now - lastLevels_ < period) return;
            lastLevels_ = now;
        }
        if (queue_.size() >= LHttpServer::kMaxQueued) {
            // A reader this far behind holds nobody back: it is dropped.
            Close();
            return;
        }
        queue_.push_back(std::move(text));
        if (!writing_) Write();
    }

    void Write() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(asio::buffer(*queue_.front()),
                        beast::bind_front_handler(&WsSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t) {
        writing_ = false;
        if (ec) return Close();
        queue_.pop_front();
        if (!queue_.empty() && !closed_) Write();
    }

    void Close() {
        if (closed_) return;
        closed_ = true;
        queue_.clear();
        if (subscribed_) processor_->Unsubscribe(this);
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close();
    }

    websocket::stream<beast::tcp_stream> ws_;
    LHttpServer& server_;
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
    HttpSession(tcp::socket&& socket, LHttpServer& server)
        : stream_(std::move(socket)), server_(server) {
        ++server_.connections;
    }
    ~HttpSession() { --server_.connections; }

    void Run() {
        asio::dispatch(stream_.get_executor(),
                       beast::bind_front_handler(&HttpSession::Read, shared_from_this()));
    }

  private:
    void Read() {
        parser_.emplace();
        parser_->body_limit(LHttpServer::kBodyLimit);
        parser_->header_limit(LHttpServer::kHeaderLimit);
        // The whole request within the time, however slowly it trickles in;
        // an idle connection is closed after as long.
        stream_.expires_after(LHttpServer::kRequestTime);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
            ec == asio::error::eof)
            return Close();
        if (ec == http::error::body_limit)
            return SendError(413, "body too large", "a body is at most 1 MiB", false);
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return SendError(431, "header too large", "the header is at most 16 KiB", false);
        if (ec) return SendError(400, "bad request", "the request is no HTTP/1.1 request", false);
        auto req = parser_->release();
        const std::string target(req.target());
        const auto q = target.find('?');
        const std::string path = target.substr(0, q);
        const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
        keepAlive_ = req.keep_alive();
        version_ = req.version();

        const bool api = path == kApiPrefix || path.rfind(std::string(kApiPrefix) + "/", 0) == 0;
        const bool upgrade = websocket::is_upgrade(req);
        // A refused upgrade ends its connection.
        if (upgrade) keepAlive_ = false;
        const auto& token = server_.Options().token;
        const auto processors = server_.Processors();
        const Caller caller =
            api ? IdentifyCaller(token, *processors, GivenToken(req, upgrade)) : Caller{};
        if (!caller.known) {
            ApiResult r =
                ErrorResult(401, "unauthorized", "give the token: Authorization: Bearer TOKEN");
            return Send(std::move(r));
        }
        if (api && upgrade) {
            // /api/v1/devices/{dev}/events
            const std::string rest = path.substr(std::string(kApiPrefix).size());
            const std::string head = "/devices/";
            const std::string tail = "/events";
            if (rest.rfind(head, 0) == 0 && rest.size() > head.size() + tail.size() &&
                rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0) {
                const std::string dev =
                    rest.substr(head.size(), rest.size() - head.size() - tail.size());
                bool shown = false;
                if (auto p = FindProcessor(*processors, dev)) {
                    auto owner = ProfileFor(*p, caller, shown);
                    if (shown) {
                        std::make_shared<WsSession>(stream_.release_socket(), server_, p,
                                                    std::move(owner))
                            ->Run(std::move(req));
                        return;
                    }
                }
                return SendError(404, "unknown processor", "no processor is called '" + dev + "'",
                                 true);
            }
            return SendError(404, "not found", "no event stream at " + path, true);
        }
        if (api) {
            ApiRequest r;
            r.method = std::string(req.method_string());
            r.path = path.substr(std::string(kApiPrefix).size());
            r.query = query;
            r.body = std::move(req.body());
            // The answer may come from a processor's thread: it is posted
            // onto this connection's strand. Nothing is read meanwhile.
            stream_.expires_never();
            HandleApi(*processors, token.has_value(), caller, r,
                      [self = shared_from_this()](ApiResult result) {
                          asio::post(self->stream_.get_executor(),
                                     [self, result = std::move(result)]() mutable {
                                         self->Send(std::move(result));
                                     });
                      });
            return;
        }
        ServeFile(req, path);
    }

    void ServeFile(const http::request<http::string_body>& req, const std::string& path) {
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            ApiResult r = ErrorResult(405, "method not allowed", "files are read with GET");
            r.allow = "GET, HEAD";
            return Send(std::move(r));
        }
        const StaticAnswer file = server_.Files().Get(
            path, AcceptsGzip(req[http::field::accept_encoding]), req[http::field::if_none_match]);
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
        if (file.status == 304) {
            res->keep_alive(keepAlive_);
            return Write(res);
        }
        if (req.method() == http::verb::head) {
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
        res->set(http::field::content_type, r.contentType);
        res->set(http::field::cache_control, "no-store");
        res->set("X-Content-Type-Options", "nosniff");
        if (!r.allow.empty()) res->set(http::field::allow, r.allow);
        if (r.status == 401) res->set(http::field::www_authenticate, "Bearer");
        res->body() = std::move(r.body);
        res->prepare_payload();
        res->keep_alive(keepAlive_);
        Write(res);
    }

    void Write(const std::shared_ptr<http::response<http::string_body>>& res) {
        stream_.expires_after(LHttpServer::kRequestTime);
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                              if (ec || !res->keep_alive()) return self->Close();
                              self->Read();
                          });
    }

    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    LHttpServer& server_;
    beast::flat_buffer buffer_;  // bounded by the parser's header limit
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keepAlive_ = false;
    unsigned version_ = 11;
};

}  // namespace

LHttpServer::LHttpServer(asio::io_context& ioc, ServerOptions options)
    : ioc_(ioc),
      options_(std::move(options)),
      files_(options_.webDir),
      acceptor_(asio::make_strand(ioc)) {
    processors_ = std::make_shared<const ProcessorList>();
}

LHttpServer::~LHttpServer() = default;

std::optional<std::string> LHttpServer::Listen() {
    if (auto problem = OpenListener(acceptor_, options_.host, options_.port, "--listen", "listen"))
        return problem;
    port_ = acceptor_.local_endpoint().port();
    Accept();
    return std::nullopt;
}

void LHttpServer::Accept() {
    acceptor_.async_accept(
        asio::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (!ec) {
                if (connections.load() >= kMaxConnections) {
                    beast::error_code ignored;
                    socket.close(ignored);
                } else {
                    std::make_shared<HttpSession>(std::move(socket), *this)->Run();
                }
            }
            if (acceptor_.is_open()) Accept();
        });
}

void LHttpServer::Stop() {
    asio::post(acceptor_.get_executor(), [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
    });
}

void LHttpServer::SetProcessors(ProcessorList list) {
    auto shared = std::make_shared<const ProcessorList>(std::move(list));
    std::lock_guard lock(mutex_);
    processors_ = std::move(shared);
}

std::shared_ptr<const ProcessorList> LHttpServer::Processors() const {
    std::lock_guard lock(mutex_);
    return processors_;
}

}  // namespace ostrel::service
