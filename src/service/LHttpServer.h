#pragma once
// The HTTP and WebSocket side of `ostreld`, on Boost.Beast over Asio: the
// API's routes (LApi), the event stream of each processor, and the web
// remote's static files. Each connection runs on its own strand of the
// server's Asio threads; a processor is reached only through its posted
// calls (LProcessor), and its answers come back posted onto the connection's
// strand. Limits: a 1 MiB body, 16 KiB of header, a request that takes longer
// than kRequestTime to arrive (a slow client) or a connection idle that long
// is closed, at most kMaxConnections at once, and a WebSocket reader that
// falls behind by more than kMaxQueued messages is dropped.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "LApi.h"
#include "LStaticFiles.h"

namespace ostrel::service {

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 9762;
    std::optional<std::string> token;
    std::string webDir;
};

class LHttpServer {
  public:
    static constexpr std::size_t kBodyLimit = 1 << 20;
    static constexpr std::size_t kHeaderLimit = 16 << 10;
    static constexpr std::chrono::seconds kRequestTime{10};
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
    std::atomic<int> connections{0};

  private:
    void Accept();

    boost::asio::io_context& ioc_;
    ServerOptions options_;
    LStaticFiles files_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::shared_ptr<const ProcessorList> processors_;
};

}  // namespace ostrel::service
