#pragma once
// One HTTP exchange with a server on loopback (the service, the browser's
// driver), on a connection of its own, for the tests and the benches: the
// request written whole, the whole answer read (Beast over Asio). A server
// that stops answering fails the exchange within two minutes rather than
// holding the test until ctest kills it.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testhttp {

struct Request {
    std::string method = "GET";
    std::string target = "/";
    std::string body;  // sent with its length when not empty
    std::vector<std::pair<std::string, std::string>> headers;
};

struct Answer {
    int status = 0;  // 0: no answer (no connection, or it broke)
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

// `from`: the loopback address the connection comes from (127.0.0.2, ...:
// another peer to the server); empty: the system's choice.
Answer Exchange(unsigned short port, const Request& request, const std::string& from = {});

}  // namespace testhttp
