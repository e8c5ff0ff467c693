#pragma once
// A stand-in for the service that the web remote's page-only tests run
// against: it serves the page's files with the service's headers and answers
// the API's routes from a small model of one or more processors, keeping
// every call it was given (method, target, body, Authorization) and every
// message a WebSocket client sent, and lets the test push events. The
// journeys that must reach a processor run against the real service and the
// simulator instead.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

using Json = nlohmann::json;

struct FakeDevice {
    std::string name;
    bool online = true;
    std::string lastSeen = "2026-12-15T10:00:00Z";
    bool machineLock = false;  // the locks set, as the snapshot's "lock" shows them
    bool panelLock = false;
    int preset = 1;
    std::map<std::string, std::string> settings;  // every channel's name/gain/mute/polarity/source
    std::vector<std::pair<int, std::string>> presets;  // stored ones: number, name
    // What the service takes (the snapshot's "access"); none: everything
    // online, nothing offline (FullAccess).
    std::optional<Json> access;
    // A status every edit, recall and store is answered with (0: none), as
    // from a processor whose state the page has not heard of yet, and the
    // body it comes with (none: a plain refusal).
    int refuse = 0;
    Json refusal;
};

// The settings of a fresh processor: names InA.. Out8 empty, 0 dB, unmuted.
FakeDevice DefaultDevice(const std::string& name);

// The access of an installer: every page setting, recall and store when
// online; nothing, "offline", when not.
Json FullAccess(bool online);

struct Call {
    std::string method, target, body, authorization;
};

class FakeService {
  public:
    FakeService(std::vector<FakeDevice> devices, std::filesystem::path webDir,
                std::string token = "");
    ~FakeService();

    std::string Url() const;  // http://127.0.0.1:PORT/

    std::vector<Call> Calls();
    // The calls whose method and target start so ("PATCH", "/api/v1/devices/hall/settings").
    std::vector<Call> CallsTo(const std::string& method, const std::string& targetPrefix);
    std::vector<Json> ClientMessages();
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(60));

    // Sends an event to every WebSocket client of the processor.
    void Push(const std::string& device, const Json& event);
    // Changes a setting as another client would, and tells the clients.
    void SetFromElsewhere(const std::string& device, const std::string& name,
                          const std::string& value);
    FakeDevice Device(const std::string& name);
    // Changes what the service takes and tells the clients (an "access" event).
    void SetAccess(const std::string& device, const Json& access);
    // Every later edit, recall and store is answered with this status (0:
    // none), and this body when one is given.
    void Refuse(const std::string& device, int status, const Json& body = nullptr);
    // A service that stops answering, as one stopped: every connection it
    // holds (the event streams too) is closed and every new one closed
    // unanswered, until it answers again.
    void SetAnswering(bool answering);
    int EventClients();
    // Each PATCH is answered this much later (as the processor's acknowledgement takes time).
    void SetPatchDelay(std::chrono::milliseconds delay) { patchDelayMs_ = delay.count(); }

  private:
    struct Socket;
    void Accept();
    void Serve(std::shared_ptr<boost::asio::ip::tcp::socket> socket);
    std::string Answer(const std::string& method, const std::string& target,
                       const std::string& body, int& status, std::string& type);
    void Record(Call call);

    std::filesystem::path web_;
    std::string token_;
    std::atomic<long> patchDelayMs_{0};
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FakeDevice> devices_;
    std::vector<Call> calls_;
    std::vector<Json> messages_;
    std::vector<std::shared_ptr<Socket>> sockets_;
    std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> open_;
    std::vector<std::thread> sessions_;
    bool stopping_ = false;
    bool silent_ = false;
};

}  // namespace webtest
