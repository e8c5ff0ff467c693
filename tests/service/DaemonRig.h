#pragma once
// What the service's tests share: the real `ostreld` started as a child
// process (its standard error read as it runs, its port taken from its
// "listening on" line), a plain HTTP client and a WebSocket client on
// Boost.Beast, and a raw TCP exchange for requests no client would send.
// Plain C++ without Qt.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LCmd.h"

namespace servicetest {

using Json = nlohmann::ordered_json;

using Environment = std::vector<std::pair<std::string, std::string>>;

// What the daemon asks of a processor while its link is idle, to keep it
// current (LConnection::KeepCurrent): a chunk of its image, its preset in
// use. A journal of what a call sent is looked at without them.
inline constexpr int kLooks[] = {mcs::NextChunk, mcs::PresetListStart};

// The real ostreld, running until destroyed (SIGTERM then, and a wait).
class Daemon {
  public:
    // `args` as given; --listen 127.0.0.1:0 is added unless one is there, and
    // --forward 127.0.0.1:0 unless --forward or --no-forward is. `env`: more
    // variables of its environment (LC_ALL, ...).
    explicit Daemon(std::vector<std::string> args, const Environment& env = {});
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // Whether it said where it listens within the time.
    bool Started() const { return port_ != 0; }
    std::uint16_t Port() const { return port_; }
    // The forwarded port, from its "forwarding ... on" line (0: none).
    std::uint16_t ForwardPort() const { return forwardPort_; }
    std::string Err() const;
    // Whether its standard error says `text` within the limit.
    bool Says(const std::string& text,
              std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Sends the signal and goes on.
    void Signal(int signal) const;
    // Sends the signal and waits for the end (killed after `limit`); the exit status.
    int Stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for an end of its own; the exit status (-1: still running at the limit).
    int Wait(std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    int errFd_ = -1;
    std::uint16_t port_ = 0, forwardPort_ = 0;
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string err_;
    bool errClosed_ = false;
    int status_ = -1;
};

struct HttpReply {
    int status = 0;  // 0: no answer
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    Json Doc() const { return Json::parse(body, nullptr, false); }
    std::string Header(const std::string& lowerName) const {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// What runs on every answer of Http() (the tests hold each against the
// API's document: ApiSchema.h); none unless set, as in the benchmarks.
using AnswerCheck =
    std::function<void(std::uint16_t port, const std::string& method, const std::string& target,
                       const Headers& headers, const HttpReply& reply)>;
void SetAnswerCheck(AnswerCheck check);

// One request on a connection of its own; a body is sent as application/json
// unless `headers` names its type.
HttpReply Http(std::uint16_t port, const std::string& method, const std::string& target,
               const std::string& body = {}, const Headers& headers = {});
// The same from another loopback address (127.0.0.2, ...): another peer to
// the service, which holds each peer to its share of connections.
HttpReply HttpFrom(const std::string& from, std::uint16_t port, const std::string& method,
                   const std::string& target, const std::string& body = {},
                   const Headers& headers = {});
HttpReply Get(std::uint16_t port, const std::string& target, const Headers& headers = {});
// The bytes as they stand, then what comes back until the server closes
// (or `limit` passes); its status line read.
HttpReply Raw(std::uint16_t port, const std::string& bytes,
              std::chrono::milliseconds limit = std::chrono::seconds(30));
// The same from another loopback address.
HttpReply RawFrom(const std::string& from, std::uint16_t port, const std::string& bytes,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));
// A TCP connection to the port from a loopback address (empty: the
// system's choice); its descriptor, -1 when it cannot be made.
int ConnectFrom(const std::string& from, std::uint16_t port);

// A WebSocket written by hand, for what no client library sends: the
// upgrade, then frames as a client writes them (masked), and the server's
// frames read one by one.
class RawWebSocket {
  public:
    RawWebSocket(std::uint16_t port, const std::string& target, const std::string& from = {});
    ~RawWebSocket();
    RawWebSocket(const RawWebSocket&) = delete;
    RawWebSocket& operator=(const RawWebSocket&) = delete;

    // The server switched protocols (101).
    bool Open() const { return open_; }
    bool Send(std::uint8_t opcode, const std::string& payload);
    struct Frame {
        std::uint8_t opcode = 0;  // 1 text, 2 binary, 8 close, 9 ping, 10 pong
        std::string payload;
    };
    // The server's next frame; nothing when the connection ended or the
    // limit passed (Ended() tells which).
    std::optional<Frame> Next(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool Ended() const { return ended_; }

  private:
    bool Fill(std::size_t bytes, std::chrono::steady_clock::time_point until);
    int fd_ = -1;
    bool open_ = false, ended_ = false;
    std::string in_;
};

// Polls GET /api/v1/devices/{dev} until online (or not) within the limit.
bool AwaitOnline(std::uint16_t port, const std::string& dev, bool online,
                 const Headers& headers = {},
                 std::chrono::milliseconds limit = std::chrono::seconds(60));

// The event stream: the handshake, an optional first message, then every
// message the server sends, read by a thread of its own.
class WsClient {
  public:
    // `from`: the loopback address it connects from (empty: the system's
    // choice); `headers`: more fields of the upgrade request.
    WsClient(std::uint16_t port, const std::string& target,
             std::vector<std::string> protocols = {"ostrel.v1"},
             std::optional<std::string> firstMessage = std::nullopt, const std::string& from = {},
             const Headers& headers = {});
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    bool Open() const { return open_; }
    const std::string& Protocol() const { return protocol_; }
    // The first message from now on (or kept since) that holds pred; nothing
    // within the limit.
    std::optional<Json> Next(const std::function<bool(const Json&)>& pred,
                             std::chrono::milliseconds limit = std::chrono::seconds(30));
    // When the message Next gave last arrived (the reader took it).
    std::chrono::steady_clock::time_point Arrival() const { return arrival_; }
    // Whether the server closed the stream (within 30 s).
    bool Closed();
    // The code and reason of the server's close frame (0: none came).
    int CloseCode();
    std::string CloseReason();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool open_ = false;
    std::string protocol_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Json> messages_;
    std::deque<std::chrono::steady_clock::time_point> arrivals_;  // of messages_
    std::chrono::steady_clock::time_point arrival_{};
    bool closed_ = false;
    int closeCode_ = 0;
    std::string closeReason_;
};

// The binaries the build made.
const char* OstreldPath();

}  // namespace servicetest
