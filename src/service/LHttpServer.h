#pragma once
// The HTTP and WebSocket side of `ostreld`, on Boost.Beast over Asio: the
// API's routes (LApi), the event stream of each processor, and the web
// remote's static files. Each connection runs on its own strand of the
// server's Asio threads; a processor is reached only through its posted
// calls (LProcessor), and its answers come back posted onto the connection's
// strand. What each request asks is decided apart from its connection
// (LHttpDispatch.h: the trust checks, the token, the route).
// Fair to every peer: a peer holds at most `perPeer` connections (429 past
// them, written at once and nothing read), all of them together at most
// kMaxConnections (503); a request's header must arrive within kHeaderTime of
// the connection's last answer (an idle connection is closed then too), its
// body within kBodyTime after, so a client that trickles a request in is
// closed within seconds; a WebSocket is pinged when it has been silent for
// half of kWsIdle and closed when silent for the whole of it, and a reader
// that falls behind by more than kMaxQueued messages is dropped. Limits of
// size: a 1 MiB body, 16 KiB of header.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "LApi.h"
#include "LHttpDispatch.h"
#include "LPeerSlots.h"
#include "LStaticFiles.h"

namespace ostrel::service {

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 9762;
    std::optional<std::string> token;
    std::string webDir;
    TrustOptions trust;  // its listenHost is set from `host` by the server
    int perPeer = 32;    // connections one peer address may hold
};

class LHttpServer {
  public:
    static constexpr std::size_t kBodyLimit = 1 << 20;
    static constexpr std::size_t kHeaderLimit = 16 << 10;
    static constexpr std::chrono::seconds kHeaderTime{5};
    static constexpr std::chrono::seconds kBodyTime{10};
    static constexpr std::chrono::seconds kWriteTime{10};
    static constexpr std::chrono::seconds kWsIdle{20};
    static constexpr int kMaxConnections = 512;
    static constexpr std::size_t kMaxQueued = 256;

    LHttpServer(boost::asio::io_context& ioc, ServerOptions options);
    ~LHttpServer();

    // Binds and listens; why not, when it cannot.
    std::optional<std::string> Listen();
    std::uint16_t Port() const { return port_; }
    void Stop();

    // The processors served; replaced whole (a new configuration).
    void SetProcessors(ProcessorList list);
    std::shared_ptr<const ProcessorList> Processors() const;

    const ServerOptions& Options() const { return options_; }
    // The web remote's files (compressed, named by content).
    LStaticFiles& Files() { return files_; }
    const RequestGate& Gate() const { return gate_; }
    // The connections held (HTTP and WebSocket), all peers together.
    int Connections() const { return slots_.Total(); }

  private:
    void Accept();
    void Refuse(boost::asio::ip::tcp::socket socket, LPeerSlots::Refused why);

    boost::asio::io_context& ioc_;
    ServerOptions options_;
    LStaticFiles files_;
    RequestGate gate_;
    LPeerSlots slots_;
    std::shared_ptr<std::atomic<int>> refusing_ = std::make_shared<std::atomic<int>>(0);
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer acceptPause_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::shared_ptr<const ProcessorList> processors_;
};

}  // namespace ostrel::service
