/*
 * Runs the service binary as a child process for tests and talks to it over HTTP. Start launches
 * it with the given arguments plus loopback listen and forward addresses, sends its standard error
 * to a temp file, and polls that file until it names the ports taken. Stop, Restart and
 * AwaitOnline all share pid_, which is -1 once the child is reaped or stopped. HttpCall makes one
 * request with optional bearer token and JSON body.
 */
#include "ServiceProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DaemonPorts.h"
#include "HttpExchange.h"
#include "TestPaths.h"

namespace webtest {

std::string OstreldPath() {
    // A set but empty variable is ignored, so the build's path is used.
    if (const char* v = std::getenv("OSTREL_OSTRELD"); v && *v) return v;
    return ostrel::testpaths::OstreldProgram();
}

ServiceProcess::ServiceProcess(std::vector<std::string> args, std::vector<std::string> environment)
    : args_(std::move(args)), environment_(std::move(environment)) {
    Start("127.0.0.1:0");
}

void ServiceProcess::Start(const std::string& listen) {
    std::error_code gone;
    // A restart drops the previous run's file; the error code keeps a missing file from throwing.
    if (!errFile_.empty()) std::filesystem::remove(errFile_, gone);
    std::string t = (std::filesystem::temp_directory_path() / "ostreld-err-XXXXXX").string();
    // mkstemp rewrites the XXXXXX in t in place, so t then holds the real name.
    const int errFd = ::mkstemp(t.data());
    errFile_ = t;
    std::vector<std::string> cmd = {OstreldPath()};
    cmd.insert(cmd.end(), args_.begin(), args_.end());
    cmd.push_back("--listen");
    cmd.push_back(listen);
    cmd.push_back("--forward");
    cmd.push_back("127.0.0.1:0");
    std::vector<char*> argv;
    for (std::string& a : cmd) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Made before the fork: the child only calls the system.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kept = *e;
        const bool replaced =
            std::any_of(environment_.begin(), environment_.end(), [&](const auto& n) {
                // A variable is dropped when its name up to and including '=' matches an override:
                // for "LC_ALL=zh_CN.UTF-8" the first 7 characters are compared, so "LC_ALL=C" is
                // replaced and "LC_ALLX=1" kept.
                return kept.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0;
            });
        if (!replaced) env.push_back(kept);
    }
    env.insert(env.end(), environment_.begin(), environment_.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    // The child reads from and writes to /dev/null, writes errors to the temp file, and exits 127
    // if execve fails.
    if (pid_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(errFd, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(errFd);
    // The ports it took, once it says so (or it ended, or a slow start ran out).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid_ > 0) {
        if (const auto ports = testsupport::PortsFromLog(Err())) {
            port_ = ports->listen;
            forwardPort_ = ports->forward;
            break;
        }
        int st = 0;
        // An exited child is reaped and pid_ set to -1, ending the loop with both ports still 0.
        if (::waitpid(pid_, &st, WNOHANG) == pid_) pid_ = -1;
        // After 30 s without ports the child is left running with pid_ set, so Stop still ends it.
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ServiceProcess::~ServiceProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove(errFile_, ec);
}

void ServiceProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int st = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // waitpid answers 0 while the child runs; after 10 s it gets SIGKILL and a blocking wait.
        while (::waitpid(pid_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &st, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Reset so a later Stop or the destructor does nothing.
    pid_ = -1;
}

bool ServiceProcess::Restart() {
    Stop();
    // Saved before zeroing; success needs a running child on this same listen port, while the
    // forward port may change.
    const unsigned short port = port_;
    port_ = forwardPort_ = 0;
    Start("127.0.0.1:" + std::to_string(port));
    return pid_ > 0 && port_ == port;
}

std::string ServiceProcess::Err() const {
    std::ifstream in(errFile_);
    std::ostringstream text;
    // The whole file is reread on each call, so Start's polling sees lines written since.
    text << in.rdbuf();
    return text.str();
}

bool ServiceProcess::AwaitOnline(const std::string& dev, const std::string& token,
                                 std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const HttpAnswer a = HttpCall(port_, "GET", "/api/v1/devices/" + dev, "", token);
        // Online only when the body holds "online":true exactly, with no space after the colon.
        if (a.status == 200 && a.body.find("\"online\":true") != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        int st = 0;
        // An exited child ends the wait at once instead of after the full limit.
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

HttpAnswer HttpCall(unsigned short port, const std::string& method, const std::string& target,
                    const std::string& body, const std::string& token) {
    testhttp::Request request{method, target, body, {}};
    if (!token.empty()) request.headers.push_back({"Authorization", "Bearer " + token});
    if (!body.empty()) request.headers.push_back({"Content-Type", "application/json"});
    testhttp::Answer answer = testhttp::Exchange(port, request);
    return {answer.status, std::move(answer.body)};
}

}  // namespace webtest
