/*
 * Starts the daemon as a child process and talks to it over HTTP and WebSockets for the service
 * tests. Daemon forks and execs the program, collects its standard error on a thread into a buffer
 * guarded by a mutex and condition variable, and reads its listen and forward ports from that log.
 * Http and HttpFrom send requests through the shared exchange and pass each answer to the check
 * SetAnswerCheck installed, while Raw sends bytes exactly as given. RawWebSocket builds frames by
 * hand over a plain socket. WsClient uses Beast and queues each received message from a reader
 * thread for Next to take.
 */
#include "DaemonRig.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstring>

#include "DaemonPorts.h"
#include "HttpExchange.h"
#include "TestPaths.h"

namespace servicetest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

const char* OstreldPath() {
    return ostrel::testpaths::OstreldProgram().c_str();
}

// ---- Daemon ----

Daemon::Daemon(std::vector<std::string> args, const Environment& env) {
    // A "--listen" or "--listen=..." argument from the test is kept; otherwise port 0 lets the
    // system pick a free port, which is read back from the log.
    const bool hasListen = std::any_of(
        args.begin(), args.end(), [](const std::string& a) { return a.rfind("--listen", 0) == 0; });
    if (!hasListen) {
        args.push_back("--listen");
        args.push_back("127.0.0.1:0");
    }
    // Tests run side by side in one network namespace: no fixed port.
    if (std::none_of(args.begin(), args.end(),
                     [](const std::string& a) {
                         // "--forward-allow" also starts with "--forward", so it must not count as
                         // a forward address.
                         return a.rfind("--forward", 0) == 0 && a.rfind("--forward-allow", 0) != 0;
                     }) &&
        std::find(args.begin(), args.end(), "--no-forward") == args.end()) {
        args.push_back("--forward");
        args.push_back("127.0.0.1:0");
    }
    int fds[2];
    // If the pipe fails, no child is started and no port is read.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<std::string> all{OstreldPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must stay alive and unchanged until execve.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment made before the fork: the child only execs.
    std::vector<std::string> vars;
    // Inherited variables are kept unless env names them; e.g. env {"FOO","1"} drops an inherited
    // FOO= entry and appends FOO=1.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        if (std::none_of(env.begin(), env.end(), [&](const auto& v) { return v.first == name; }))
            vars.push_back(var);
    }
    for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        // In the child, stderr goes to the pipe's write end and stdin and stdout go to /dev/null.
        // O_CLOEXEC closes the pipe on exec, and exit code 127 marks a failed execve.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed just above so that the reader sees end of file once the
    // child's stderr closes.
    errFd_ = fds[0];
    // Each chunk is appended and waiters are woken. On end of file or an error, errClosed_ is set,
    // which ends the waits in Says and in this constructor.
    reader_ = std::thread([this] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(errFd_, buffer, sizeof buffer);
            if (n <= 0) break;
            std::lock_guard lock(mutex_);
            err_.append(buffer, static_cast<std::size_t>(n));
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        errClosed_ = true;
        changed_.notify_all();
    });
    // "ostreld: listening on 127.0.0.1:PORT"; a sanitizer's build on a
    // loaded machine may take a while to get there.
    std::unique_lock lock(mutex_);
    // Waits at most 90 s for the log to name the ports or for stderr to close.
    changed_.wait_for(lock, std::chrono::seconds(90),
                      [&] { return errClosed_ || testsupport::PortsFromLog(err_).has_value(); });
    // Parsed again because the wait may have timed out; without a match the ports keep their
    // initial values.
    if (const auto ports = testsupport::PortsFromLog(err_)) {
        port_ = ports->listen;
        forwardPort_ = ports->forward;
    }
}

Daemon::~Daemon() {
    // Only a child not yet reaped is stopped; Stop escalates to SIGKILL if the signal is not
    // enough.
    if (pid_ > 0 && status_ < 0) Stop(SIGTERM);
    // Joined before closing errFd_, since the reader is still reading it; the child's exit closes
    // stderr and ends the reader.
    if (reader_.joinable()) reader_.join();
    if (errFd_ >= 0) ::close(errFd_);
}

std::string Daemon::Err() const {
    std::lock_guard lock(mutex_);
    return err_;
}

// True only if the text shows up within the limit. A closed stderr ends the wait early, and the
// final find tells text found apart from log closed.
bool Daemon::Says(const std::string& text, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        return err_.find(text) != std::string::npos || errClosed_;
    }) && err_.find(text) != std::string::npos;
}

// Polls waitpid every 10 ms without blocking and returns -1 if the child is still running after
// the limit. Status is the exit code, or 128 plus the signal number, e.g. SIGTERM (15) gives 143.
// Once reaped, the status is cached.
int Daemon::Wait(std::chrono::milliseconds limit) {
    if (status_ >= 0) return status_;
    const auto until = Clock::now() + limit;
    for (;;) {
        int raw = 0;
        const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            if (reader_.joinable()) reader_.join();
            return status_;
        }
        if (Clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Daemon::Signal(int signal) const {
    // Nothing is sent after the child is reaped, so a pid the system has reused is never
    // signalled.
    if (pid_ > 0 && status_ < 0) ::kill(pid_, signal);
}

// Sends the signal and waits up to the limit, then sends SIGKILL and waits up to 10 s more.
// Returns -1 if there was no child or it still was not reaped.
int Daemon::Stop(int signal, std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    if (status_ >= 0) return status_;
    ::kill(pid_, signal);
    const int status = Wait(limit);
    if (status >= 0) return status;
    ::kill(pid_, SIGKILL);
    return Wait(std::chrono::seconds(10));
}

// ---- HTTP ----

namespace {

HttpReply Exchange(std::uint16_t port, const std::string& method, const std::string& target,
                   const std::string& body, const Headers& headers, const std::string& from) {
    testhttp::Answer answer = testhttp::Exchange(port, {method, target, body, headers}, from);
    HttpReply reply;
    reply.status = answer.status;
    reply.body = std::move(answer.body);
    reply.headers = std::move(answer.headers);
    return reply;
}

// A function-local static is built on first use, so SetAnswerCheck called from another file's
// static initializer does not depend on initialization order.
AnswerCheck& Check() {
    static AnswerCheck check;
    return check;
}

}  // namespace

void SetAnswerCheck(AnswerCheck check) {
    Check() = std::move(check);
}

HttpReply Http(std::uint16_t port, const std::string& method, const std::string& target,
               const std::string& body, const Headers& given) {
    // An empty `from` leaves the source address to the system.
    return HttpFrom({}, port, method, target, body, given);
}

HttpReply HttpFrom(const std::string& from, std::uint16_t port, const std::string& method,
                   const std::string& target, const std::string& body, const Headers& given) {
    // A body is JSON unless the call names its type, as a client of the API sends it.
    Headers headers = given;
    // Header names are compared without regard to case, so "content-type" counts as naming the
    // type.
    const bool typed = std::any_of(headers.begin(), headers.end(), [](const auto& h) {
        return strcasecmp(h.first.c_str(), "Content-Type") == 0;
    });
    // e.g. body "{}" with no headers gets Content-Type: application/json; a call that names
    // text/plain keeps its own.
    if (!body.empty() && !typed) headers.emplace_back("Content-Type", "application/json");
    HttpReply reply = Exchange(port, method, target, body, headers, from);
    // An answer with status 0 is not checked. The check sees the headers as sent, including any
    // added type.
    if (reply.status != 0 && Check()) Check()(port, method, target, headers, reply);
    return reply;
}

HttpReply Get(std::uint16_t port, const std::string& target, const Headers& headers) {
    return Http(port, "GET", target, {}, headers);
}

// Connects to the loopback address at `port`, first binding to the IPv4 address `from` if one is
// given. Returns -1 on any failure, with the socket closed.
int ConnectFrom(const std::string& from, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

HttpReply Raw(std::uint16_t port, const std::string& bytes, std::chrono::milliseconds limit) {
    return RawFrom({}, port, bytes, limit);
}

// Reads until the peer closes, a read fails, or the limit runs out, so a server that keeps the
// connection open costs the whole limit. A failed connect returns the default reply.
HttpReply RawFrom(const std::string& from, std::uint16_t port, const std::string& bytes,
                  std::chrono::milliseconds limit) {
    HttpReply reply;
    const int fd = ConnectFrom(from, port);
    if (fd < 0) return reply;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // Partial sends resume at `sent`; a failed send stops sending, but the read still runs.
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string got;
    const auto until = Clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // e.g. "HTTP/1.1 400 Bad Request" gives 400. The body is everything after the first blank
    // line, with no chunk decoding.
    if (got.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::atoi(got.c_str() + 9);
    const auto bodyAt = got.find("\r\n\r\n");
    if (bodyAt != std::string::npos) reply.body = got.substr(bodyAt + 4);
    return reply;
}

// Polls the device every 50 ms until its "online" field equals `online`.
bool AwaitOnline(std::uint16_t port, const std::string& dev, bool online, const Headers& headers,
                 std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        const HttpReply r = Get(port, "/api/v1/devices/" + dev, headers);
        const Json doc = r.Doc();
        // A missing field defaults to the opposite of `online`, so it never matches.
        if (r.status == 200 && doc.is_object() && doc.value("online", !online) == online)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// ---- WebSocket ----

RawWebSocket::RawWebSocket(std::uint16_t port, const std::string& target, const std::string& from)
    : fd_(ConnectFrom(from, port)) {
    if (fd_ < 0) return;
    // The handshake is written by hand with a fixed key and the ostrel.v1 subprotocol; the
    // server's accept header is not checked.
    const std::string upgrade = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                                "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Protocol: ostrel.v1\r\n\r\n";
    if (::send(fd_, upgrade.data(), upgrade.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(upgrade.size()))
        return;
    const auto until = Clock::now() + std::chrono::seconds(30);
    std::size_t end;
    // Asking for in_.size()+1 bytes reads at least one more chunk each time, until the header ends
    // or 30 s pass.
    while ((end = in_.find("\r\n\r\n")) == std::string::npos)
        if (!Fill(in_.size() + 1, until)) return;
    // Only a 101 answer opens the socket; bytes after the header stay in in_ as the start of the
    // first frames.
    open_ = in_.rfind("HTTP/1.1 101 ", 0) == 0;
    in_.erase(0, end + 4);
}

RawWebSocket::~RawWebSocket() {
    if (fd_ >= 0) ::close(fd_);
}

// Grows in_ to at least `bytes` before `until`. It returns false on timeout or poll failure, and
// also when the peer closes, which sets ended_.
bool RawWebSocket::Fill(std::size_t bytes, Clock::time_point until) {
    while (in_.size() < bytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        in_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool RawWebSocket::Send(std::uint8_t opcode, const std::string& payload) {
    // Only payloads up to 125 bytes fit the 7-bit length. Client frames are masked, so the mask
    // bit is set and byte k is XORed with mask[k % 4]; FIN is set, so each message is one frame.
    if (fd_ < 0 || payload.size() > 125) return false;
    const unsigned char mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    std::string frame;
    frame += static_cast<char>(0x80 | opcode);
    frame += static_cast<char>(0x80 | payload.size());
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t k = 0; k < payload.size(); ++k)
        frame += static_cast<char>(payload[k] ^ static_cast<char>(mask[k % 4]));
    return ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(frame.size());
}

// Server frames arrive unmasked. A length of 126 means a 16-bit length follows, e.g. 0x81 0x7e
// 0x01 0x00 announces a 256-byte text payload after 4 header bytes. On timeout, the partial bytes
// stay in in_ for the next call.
std::optional<RawWebSocket::Frame> RawWebSocket::Next(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    if (fd_ < 0 || !Fill(2, until)) return std::nullopt;
    Frame frame;
    frame.opcode = static_cast<std::uint8_t>(in_[0]) & 0x0f;
    std::size_t length = static_cast<std::uint8_t>(in_[1]) & 0x7f;
    std::size_t head = 2;
    if (length == 126) {
        if (!Fill(4, until)) return std::nullopt;
        length = (static_cast<std::size_t>(static_cast<std::uint8_t>(in_[2])) << 8) |
                 static_cast<std::uint8_t>(in_[3]);
        head = 4;
    }
    if (!Fill(head + length, until)) return std::nullopt;
    frame.payload = in_.substr(head, length);
    in_.erase(0, head + length);
    return frame;
}

struct WsClient::Parts {
    asio::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};
};

WsClient::WsClient(std::uint16_t port, const std::string& target,
                   std::vector<std::string> protocols, std::optional<std::string> firstMessage,
                   const std::string& from, const Headers& headers)
    : parts_(std::make_unique<Parts>()) {
    // An exception from parsing the address, binding or connecting leaves open_ false and starts
    // no reader.
    try {
        tcp::socket& socket = parts_->ws.next_layer();
        if (!from.empty()) {
            socket.open(tcp::v4());
            socket.bind(tcp::endpoint(asio::ip::make_address(from), 0));
        }
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        std::string offered;
        // e.g. {"a","b"} is offered as "a, b".
        for (const std::string& p : protocols) offered += (offered.empty() ? "" : ", ") + p;
        parts_->ws.set_option(
            websocket::stream_base::decorator([offered, headers](websocket::request_type& req) {
                if (!offered.empty()) req.set(http::field::sec_websocket_protocol, offered);
                for (const auto& [name, value] : headers) req.set(name, value);
            }));
        websocket::response_type res;
        beast::error_code ec;
        parts_->ws.handshake(res, "127.0.0.1", target, ec);
        // A failed handshake leaves open_ false and starts no reader.
        if (ec) return;
        // The protocol the server chose, empty if it chose none.
        protocol_ = std::string(res[http::field::sec_websocket_protocol]);
        if (firstMessage) parts_->ws.write(asio::buffer(*firstMessage));
        open_ = true;
    } catch (const std::exception&) {
        return;
    }
    // Each message is parsed without exceptions, so text that is not JSON is queued as a discarded
    // value, together with its arrival time. Any read error, a close included, records the close
    // code and reason and ends the thread.
    reader_ = std::thread([this] {
        beast::flat_buffer buffer;
        for (;;) {
            beast::error_code ec;
            parts_->ws.read(buffer, ec);
            std::lock_guard lock(mutex_);
            if (ec) {
                closed_ = true;
                closeCode_ = parts_->ws.reason().code;
                closeReason_ = std::string(parts_->ws.reason().reason.c_str());
                arrived_.notify_all();
                return;
            }
            messages_.push_back(
                Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false));
            arrivals_.push_back(Clock::now());
            buffer.consume(buffer.size());
            arrived_.notify_all();
        }
    });
}

// Shutting the socket down makes the blocked read fail, so the reader records the close and exits
// before the join.
WsClient::~WsClient() {
    // Unblocks the reader's read; the stream itself is touched by it alone.
    if (parts_->ws.next_layer().is_open())
        ::shutdown(parts_->ws.next_layer().native_handle(), SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
}

// Messages that fail `pred` are dropped for good, and arrival_ takes the time of the last message
// taken. Returns nothing once the stream is closed and the queue is empty, or when the limit
// passes.
std::optional<Json> WsClient::Next(const std::function<bool(const Json&)>& pred,
                                   std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const auto until = Clock::now() + limit;
    for (;;) {
        while (!messages_.empty()) {
            Json m = std::move(messages_.front());
            messages_.pop_front();
            arrival_ = arrivals_.front();
            arrivals_.pop_front();
            if (pred(m)) return m;
        }
        if (closed_) return std::nullopt;
        // Messages that arrived just as the wait timed out are still looked at on the next pass.
        if (arrived_.wait_until(lock, until) == std::cv_status::timeout && messages_.empty())
            return std::nullopt;
    }
}

bool WsClient::Closed() {
    std::unique_lock lock(mutex_);
    // Waits up to 30 s for the reader to see the stream close.
    arrived_.wait_for(lock, std::chrono::seconds(30), [this] { return closed_; });
    return closed_;
}

int WsClient::CloseCode() {
    std::lock_guard lock(mutex_);
    return closeCode_;
}

std::string WsClient::CloseReason() {
    std::lock_guard lock(mutex_);
    return closeReason_;
}

}  // namespace servicetest
