#pragma once
// What the web remote's measuring programs share: a loopback port free now
// for `ostreld` to listen on, and a GET's body.

#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "HttpExchange.h"

namespace bench {

inline std::string HttpGet(unsigned short port, const std::string& target) {
    return testhttp::Exchange(port, {"GET", target, {}, {}}).body;
}

inline unsigned short FreeLoopbackPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

}  // namespace bench
