#pragma once
// What the broker's tests share: Debian's `mosquitto` started on loopback
// with a configuration of its own (TLS and a password when asked), and a
// client on the same library as the daemon's (libmosquitto) that keeps
// every message it gets. Plain C++ without Qt.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

struct mosquitto;
struct mosquitto_message;

namespace servicetest {

// Whether the broker's program is installed (the tests skip without it).
bool HaveMosquitto();

struct BrokerSetUp {
    bool tls = false;      // a TLS listener, its certificate made by openssl
    std::string user;      // with a password file of this user ...
    std::string password;  // ... and password, and no anonymous clients
};

class Broker {
  public:
    explicit Broker(BrokerSetUp setUp = {});
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    bool Running() const { return pid_ > 0; }
    std::uint16_t Port() const { return port_; }
    // mqtt://127.0.0.1:PORT (mqtts:// with TLS).
    std::string Url() const;
    // The certificate a client trusts (TLS).
    std::string CaFile() const { return dir_.path + "/cert.pem"; }
    const std::string& Dir() const { return dir_.path; }
    // Ends it (what it kept retained goes with it) ...
    void Stop();
    // ... and starts it again on the same port; whether it runs.
    bool Restart();
    std::string Log() const;

  private:
    bool Launch();
    BrokerSetUp setUp_;
    testsupport::TempDir dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point arrival;  // when the client took it
};

// A client that subscribes to `patterns` and keeps what comes.
class MqttClient {
  public:
    struct Login {
        std::string user, password;
        std::string caFile;  // TLS when given
    };
    MqttClient(const Broker& broker, std::vector<std::string> patterns, Login login = {});
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Connected and subscribed (within 20 s of its making).
    bool Ready() const { return ready_; }
    bool Publish(const std::string& topic, const std::string& payload, bool retain = false);
    // The first message from the start that holds pred and was not taken
    // by an earlier Next; nothing within the limit.
    std::optional<MqttMessage> Next(const std::function<bool(const MqttMessage&)>& pred,
                                    std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The first message on `topic` with `payload` (any payload when not given).
    std::optional<MqttMessage> NextOn(const std::string& topic,
                                      std::optional<std::string> payload = std::nullopt,
                                      std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The last payload on each topic (what a client would hold).
    std::map<std::string, std::string> Latest();
    // Waits until pred holds of Latest().
    bool AwaitLatest(const std::function<bool(const std::map<std::string, std::string>&)>& pred,
                     std::chrono::milliseconds limit = std::chrono::seconds(30));

  private:
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* m);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    mosquitto* client_ = nullptr;
    bool ready_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<MqttMessage> messages_;
    std::vector<bool> taken_;
    std::map<std::string, std::string> latest_;
    int subscribed_ = 0;
};

}  // namespace servicetest
