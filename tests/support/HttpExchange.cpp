#include "HttpExchange.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>

namespace testhttp {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Given to the kernel as both the receive and the send time-out of the connected socket.
constexpr timeval kSilenceLimit{120, 0};
// Beast's response parser refuses larger bodies by default, so the limit is raised to this before
// reading.
constexpr std::uint64_t kBodyLimit = 256 * 1024 * 1024;  // a whole-page screenshot

// Header names are folded so that lookups in Answer::headers do not depend on the server's casing;
// the cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Answer Exchange(unsigned short port, const Request& request, const std::string& from) {
    Answer answer;
    try {
        asio::io_context io;
        beast::tcp_stream stream(io);
        // The socket has to be opened before it can be bound; port 0 lets the system pick the
        // source port while `from` fixes the address.
        if (!from.empty()) {
            stream.socket().open(tcp::v4());
            stream.socket().bind(tcp::endpoint(asio::ip::make_address(from), 0));
        }
        stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        const int fd = stream.socket().native_handle();
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kSilenceLimit, sizeof kSilenceLimit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kSilenceLimit, sizeof kSilenceLimit);
        // 11 is Beast's encoding of HTTP/1.1; an unknown method string becomes an unknown verb.
        http::request<http::string_body> out{http::string_to_verb(request.method), request.target,
                                             11};
        // Host is set before the caller's headers, so a "Host" entry in request.headers replaces
        // it.
        out.set(http::field::host, "127.0.0.1");
        for (const auto& [name, value] : request.headers) out.set(name, value);
        out.body() = request.body;
        // Sets the length header from the body, so the server can read exactly that many bytes.
        out.prepare_payload();
        http::write(stream, out);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(kBodyLimit);
        http::read(stream, buffer, parser);
        beast::error_code ec;
        // The error code overload keeps a failing shutdown from throwing and discarding an answer
        // already read.
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        auto in = parser.release();
        answer.status = static_cast<int>(in.result_int());
        answer.body = std::move(in.body());
        // If a name repeats in the response, the value read last wins.
        for (const auto& field : in)
            answer.headers[Lower(std::string(field.name_string()))] = std::string(field.value());
    } catch (const std::exception&) {
        // Clears anything filled in before the throw, so a failed exchange always reads as status
        // 0 with no body or headers.
        answer = {};
    }
    return answer;
}

}  // namespace testhttp
