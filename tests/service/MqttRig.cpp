#include "MqttRig.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace servicetest {

namespace {

using namespace std::chrono_literals;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";

// A port for a broker: below the system's range of ephemeral ports, where
// the daemons and clients of the other tests (port 0) never land; another
// broker that took it first makes this one fail at once, and another is
// tried.
std::uint16_t SomePort() {
    static std::mt19937 random{std::random_device{}()};
    return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(20000, 32000)(random));
}

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool HaveMosquitto() {
    return ::access(kMosquitto, X_OK) == 0;
}

Broker::Broker(BrokerSetUp setUp) : setUp_(std::move(setUp)) {
    if (dir_.path.empty() || !HaveMosquitto()) return;
    const std::string& d = dir_.path;
    if (setUp_.tls && !Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                           " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
                           d + "/key.pem -out " + d + "/cert.pem"))
        return;
    if (!setUp_.user.empty()) {
        std::ofstream(d + "/passwd");
        if (!Run("mosquitto_passwd -b " + d + "/passwd " + setUp_.user + " " + setUp_.password))
            return;
    }
    for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt) {
        port_ = SomePort();
        Launch();
    }
}

Broker::~Broker() {
    Stop();
}

std::string Broker::Url() const {
    return std::string(setUp_.tls ? "mqtts" : "mqtt") + "://127.0.0.1:" + std::to_string(port_);
}

std::string Broker::Log() const {
    return ReadFile(dir_.path + "/log");
}

bool Broker::Launch() {
    const std::string& d = dir_.path;
    {
        std::ofstream conf(d + "/mosquitto.conf");
        conf << "listener " << port_ << " 127.0.0.1\n"
             << "allow_anonymous " << (setUp_.user.empty() ? "true" : "false") << "\n"
             << "persistence false\n"
             << "set_tcp_nodelay true\n"
             << "max_queued_messages 0\n"
             << "log_dest stderr\n"
             << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
        // As root it would become the user mosquitto, who cannot read the
        // test's folder.
        if (::geteuid() == 0) conf << "user root\n";
        if (setUp_.tls) conf << "certfile " << d << "/cert.pem\nkeyfile " << d << "/key.pem\n";
        if (!setUp_.user.empty()) conf << "password_file " << d << "/passwd\n";
    }
    const std::string log = d + "/log";
    std::filesystem::remove(log);
    const std::string conf = d + "/mosquitto.conf";
    pid_ = ::fork();
    if (pid_ == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(out, STDERR_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::execl(kMosquitto, kMosquitto, "-c", conf.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return false;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;  // the port was taken, most likely
            return false;
        }
        if (ReadFile(log).find(" running") != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    Stop();
    return false;
}

void Broker::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool Broker::Restart() {
    Stop();
    // The port may still be held a moment by the broker's end.
    for (int attempt = 0; attempt < 50 && pid_ <= 0; ++attempt) {
        if (Launch()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// ---- MqttClient ----

MqttClient::MqttClient(const Broker& broker, std::vector<std::string> patterns, Login login) {
    static std::once_flag started;
    std::call_once(started, [] { mosquitto_lib_init(); });
    static std::atomic<int> count{0};
    const std::string id =
        "test-" + std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1));
    client_ = mosquitto_new(id.c_str(), true, this);
    if (!client_) return;
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_message_callback_set(client_, &MqttClient::OnMessage);
    mosquitto_subscribe_callback_set(client_, &MqttClient::OnSubscribe);
    if (!login.user.empty())
        mosquitto_username_pw_set(client_, login.user.c_str(), login.password.c_str());
    if (!login.caFile.empty())
        mosquitto_tls_set(client_, login.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (mosquitto_connect(client_, "127.0.0.1", broker.Port(), 30) != MOSQ_ERR_SUCCESS) return;
    for (const std::string& p : patterns) mosquitto_subscribe(client_, nullptr, p.c_str(), 1);
    mosquitto_loop_start(client_);
    std::unique_lock lock(mutex_);
    ready_ = changed_.wait_for(lock, 20s,
                               [&] { return subscribed_ >= static_cast<int>(patterns.size()); });
}

MqttClient::~MqttClient() {
    if (!client_) return;
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

void MqttClient::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* me = static_cast<MqttClient*>(self);
    std::lock_guard lock(me->mutex_);
    ++me->subscribed_;
    me->changed_.notify_all();
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* me = static_cast<MqttClient*>(self);
    MqttMessage msg;
    msg.topic = m->topic;
    if (m->payload)
        msg.payload.assign(static_cast<const char*>(m->payload), std::size_t(m->payloadlen));
    msg.retained = m->retain;
    msg.arrival = std::chrono::steady_clock::now();
    std::lock_guard lock(me->mutex_);
    me->latest_[msg.topic] = msg.payload;
    me->messages_.push_back(std::move(msg));
    me->taken_.push_back(false);
    me->changed_.notify_all();
}

bool MqttClient::Publish(const std::string& topic, const std::string& payload, bool retain) {
    return client_ && mosquitto_publish(client_, nullptr, topic.c_str(), int(payload.size()),
                                        payload.data(), 1, retain) == MOSQ_ERR_SUCCESS;
}

std::optional<MqttMessage> MqttClient::Next(const std::function<bool(const MqttMessage&)>& pred,
                                            std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<MqttMessage> found;
    changed_.wait_for(lock, limit, [&] {
        for (std::size_t k = 0; k < messages_.size(); ++k)
            if (!taken_[k] && pred(messages_[k])) {
                taken_[k] = true;
                found = messages_[k];
                return true;
            }
        return false;
    });
    return found;
}

std::optional<MqttMessage> MqttClient::NextOn(const std::string& topic,
                                              std::optional<std::string> payload,
                                              std::chrono::milliseconds limit) {
    return Next(
        [&](const MqttMessage& m) {
            return m.topic == topic && (!payload || m.payload == *payload);
        },
        limit);
}

std::map<std::string, std::string> MqttClient::Latest() {
    std::lock_guard lock(mutex_);
    return latest_;
}

bool MqttClient::AwaitLatest(
    const std::function<bool(const std::map<std::string, std::string>&)>& pred,
    std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return pred(latest_); });
}

}  // namespace servicetest
