#pragma once
// The daemon's one session with an MQTT broker, on Debian's libmosquitto:
// a thread of its own connects (again and again, with a back-off, whatever
// the broker says), runs the client's loop and hands each message it gets,
// and each connection made, to the callbacks. Any thread may publish and
// subscribe; while no connection stands, a publish is dropped (who
// publishes says it all again at the next connection). The broker's last
// will is the daemon's availability "offline". No Qt.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace ostrel::service {

struct MqttSession {
    std::string host;
    std::uint16_t port = 1883;
    bool tls = false;
    std::optional<std::string> caFile;  // none: the system's certificates
    std::string clientId;
    std::string username;
    std::optional<std::string> password;
    std::string willTopic;  // retained "offline" when the connection is lost
};

class LMqttClient {
  public:
    struct Message {
        std::string topic;
        std::string payload;
        bool retained = false;  // delivered as retained: stored before it subscribed
    };

    explicit LMqttClient(MqttSession session);
    ~LMqttClient();
    LMqttClient(const LMqttClient&) = delete;
    LMqttClient& operator=(const LMqttClient&) = delete;

    // Starts the thread. At each connection made, `patterns` are subscribed
    // before anything is published, then `connected` runs on it (publish
    // everything there); `message` for each message.
    void Start(std::function<std::vector<std::string>()> patterns, std::function<void()> connected,
               std::function<void(const Message&)> message);
    // Publishes `lastWords` (retained, on the will's topic) and leaves the
    // broker, then ends the thread.
    void Stop(const std::string& lastWords);

    bool Connected() const { return connected_.load(); }
    // QoS 1; false when no connection stands (nothing is kept for later).
    bool Publish(const std::string& topic, const std::string& payload, bool retain);
    bool Subscribe(const std::string& pattern);
    bool Unsubscribe(const std::string& pattern);

  private:
    void Run();
    void Wait(std::chrono::milliseconds span);
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    const MqttSession session_;
    mosquitto* client_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> leaving_{false};  // Stop has begun: no more attempts
    bool ended_ = false;                // the thread is done (under mutex_)
    std::atomic<bool> connected_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<std::vector<std::string>()> patterns_;
    std::function<void()> onConnected_;
    std::function<void(const Message&)> onMessage_;
    std::string problem_;  // why the last attempt failed
    std::string logged_;   // the failure logged last
};

}  // namespace ostrel::service
