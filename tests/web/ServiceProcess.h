#pragma once
// The real `ostreld` for the web remote's tests: a child process listening on
// a loopback port of its own, stopped (SIGTERM, then a wait) at the end; and
// one HTTP call on a connection of its own. The binary is the build's, or
// the one OSTREL_OSTRELD names.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace webtest {

// The ostreld to run; empty when the build has none.
std::string OstreldPath();

class ServiceProcess {
  public:
    // `args` as given, then --listen 127.0.0.1:PORT and --forward
    // 127.0.0.1:PORT2 (tests run side by side: no fixed port); standard
    // error kept in a file. `environment`: NAME=VALUE set for it beside the
    // test's own (LC_ALL=zh_CN.UTF-8: names in code page 936).
    explicit ServiceProcess(std::vector<std::string> args,
                            std::vector<std::string> environment = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    unsigned short Port() const { return port_; }
    // Where the processor's own protocol is forwarded.
    unsigned short ForwardPort() const { return forwardPort_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Whether processor `dev` is online within the limit (a token if one is needed).
    bool AwaitOnline(const std::string& dev, const std::string& token = "",
                     std::chrono::milliseconds limit = std::chrono::seconds(60));
    // What it said on standard error so far.
    std::string Err() const;
    // Stops it (SIGTERM, then a wait), as a service stopped by its manager.
    void Stop();
    // Starts it again with the same arguments on the same HTTP port (the
    // page's address); false if it did not listen there. The port is free
    // to bind again at once: its connections wait out their end on this
    // side, which also keeps other tests' port-0 listeners off it.
    bool Restart();

  private:
    void Start(const std::string& listen);

    std::vector<std::string> args_, environment_;
    pid_t pid_ = -1;
    unsigned short port_ = 0, forwardPort_ = 0;
    std::string errFile_;
};

struct HttpAnswer {
    int status = 0;  // 0: no answer
    std::string body;
};

HttpAnswer HttpCall(unsigned short port, const std::string& method, const std::string& target,
                    const std::string& body = "", const std::string& token = "");

}  // namespace webtest
