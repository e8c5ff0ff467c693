#pragma once
// The processor's own protocol, forwarded: `ostreld` listens where a processor
// would (TCP 9761 unless --forward says otherwise) and answers its discovery
// probe, so the editor and `ostrel --net` connect to it as to the processor.
// Each client's request frames go to the first processor's event thread as
// jobs, in turn with the daemon's own (one request in flight on the real
// link), and each answer - the frame as the processor sent it - goes back to
// the client that asked. Limits: frames as the framer knows them (a client
// that sends bytes that are no frame is closed, never the processor's link),
// kMaxClients at once, kMaxWaiting frames waiting per client, and only the
// peers the allow list admits (loopback alone without one). Runs on the HTTP
// server's Asio threads, each client on its own strand. No Qt.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LProcessor.h"

namespace ostrel::service {

// One entry of --forward-allow: an address, or a network as ADDR/BITS.
struct PeerRule {
    boost::asio::ip::address address;
    int prefix = 0;  // bits that must match
};

// Reads a comma-separated list of addresses and networks (IPv4 or IPv6);
// nothing, and why, when an entry is neither.
std::optional<std::vector<PeerRule>> ParsePeerRules(const std::string& text, std::string& error);
// The peer may use the forwarded port: any loopback peer when there are no
// rules, else only a peer that a rule admits.
bool PeerAllowed(const std::vector<PeerRule>& rules, const boost::asio::ip::address& peer);

struct ForwardOptions {
    bool on = true;
    std::string host = "127.0.0.1";
    std::uint16_t port = 9761;
    std::vector<PeerRule> allow;
};

class LForwarder {
  public:
    static constexpr int kMaxClients = 8;
    static constexpr std::size_t kMaxWaiting = 64;  // frames a client may have waiting
    static constexpr std::uint16_t kDeviceTcpPort = 9761;
    static constexpr std::uint16_t kDiscoveryPort = 30303;

    // `processor` gives the processor forwarded now (the first served; a new
    // configuration may replace it), or null.
    LForwarder(boost::asio::io_context& ioc, ForwardOptions options,
               std::function<std::shared_ptr<LProcessor>()> processor);
    ~LForwarder();
    LForwarder(const LForwarder&) = delete;
    LForwarder& operator=(const LForwarder&) = delete;

    // Binds the TCP port (why not, when it cannot) and, where it can, the
    // UDP port of the discovery probe: 30303 beside the device's 9761, else
    // the TCP port's number. A taken UDP port only goes without discovery.
    std::optional<std::string> Listen();
    std::uint16_t Port() const { return port_; }
    std::uint16_t DiscoveryPort() const { return discoveryPort_; }
    void Stop();

    class Client;

  private:
    void Accept();
    void ReceiveProbe();

    boost::asio::io_context& ioc_;
    ForwardOptions options_;
    std::function<std::shared_ptr<LProcessor>()> processor_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::ip::udp::socket udp_;
    std::uint16_t port_ = 0, discoveryPort_ = 0;
    std::shared_ptr<std::atomic<int>> clients_ = std::make_shared<std::atomic<int>>(0);
    std::array<std::uint8_t, 512> probe_{};
    boost::asio::ip::udp::endpoint prober_;
};

}  // namespace ostrel::service
