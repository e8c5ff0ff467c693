#pragma once
// Opening a listening TCP socket the same way for the API and the forwarded
// port: the address read as IP (localhost as 127.0.0.1), the address reused,
// bound, listening; why not, in words, when it cannot be.

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::service {

// `option` names the command-line option the address came from.
inline std::optional<std::string> OpenListener(boost::asio::ip::tcp::acceptor& acceptor,
                                               const std::string& host, std::uint16_t port,
                                               const std::string& option,
                                               const std::string& doing) {
    boost::system::error_code ec;
    const auto address =
        boost::asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) return option + ": '" + host + "' is no IP address";
    const boost::asio::ip::tcp::endpoint endpoint(address, port);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec)
        return "cannot " + doing + " on " + host + ":" + std::to_string(port) + ": " + ec.message();
    return std::nullopt;
}

}  // namespace ostrel::service
