#include "LMqttClient.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

#include "LDaemonOptions.h"
#include "LServiceText.h"

namespace ostrel::service {

namespace {

using namespace std::chrono_literals;

constexpr int kKeepAliveS = 30;
constexpr auto kBrokerFirstBackOff = 500ms;   // doubled at each failed attempt ...
constexpr auto kBrokerLastBackOff = 30000ms;  // ... up to this
constexpr int kQos = 1;
constexpr auto kLeaveWait = 2000ms;  // for the broker to take the last words

std::once_flag libraryStarted;

std::string Why(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

}  // namespace

LMqttClient::LMqttClient(MqttSession session) : session_(std::move(session)) {
    std::call_once(libraryStarted, [] { mosquitto_lib_init(); });
    client_ = mosquitto_new(session_.clientId.c_str(), true, this);
    if (!client_) throw std::runtime_error("no MQTT client could be made");
    // Our thread runs the loop; the others only queue, and the loop writes.
    mosquitto_threaded_set(client_, true);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Every message goes out in the order published, none held back for a
    // window of acknowledgements (the last words would pass them, behind
    // the end of the session).
    mosquitto_max_inflight_messages_set(client_, 0);
    // A command's answer is a small packet: not held back for the one before
    // it to be acknowledged (Nagle's rule costs 40 ms there).
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(client_, &LMqttClient::OnConnect);
    mosquitto_message_callback_set(client_, &LMqttClient::OnMessage);
    static const char offline[] = "offline";
    mosquitto_will_set(client_, session_.willTopic.c_str(), int(sizeof offline - 1), offline, kQos,
                       true);
    if (!session_.username.empty() || session_.password)
        mosquitto_username_pw_set(client_, session_.username.c_str(),
                                  session_.password ? session_.password->c_str() : nullptr);
    if (session_.tls) {
        if (session_.caFile)
            mosquitto_tls_set(client_, session_.caFile->c_str(), nullptr, nullptr, nullptr,
                              nullptr);
        else
            mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
}

LMqttClient::~LMqttClient() {
    Stop("offline");
    mosquitto_destroy(client_);
}

void LMqttClient::Start(std::function<std::vector<std::string>()> patterns,
                        std::function<void()> connected,
                        std::function<void(const Message&)> message) {
    patterns_ = std::move(patterns);
    onConnected_ = std::move(connected);
    onMessage_ = std::move(message);
    thread_ = std::thread([this] { Run(); });
}

void LMqttClient::Stop(const std::string& lastWords) {
    if (!thread_.joinable()) return;
    leaving_ = true;
    if (connected_) {
        // A clean leave sends no will: the last words go first, then the
        // end of the session, written by the loop in that order.
        Publish(session_.willTopic, lastWords, true);
        mosquitto_disconnect(client_);
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, kLeaveWait, [this] { return ended_; });
    }
    stopping_ = true;
    mosquitto_disconnect(client_);
    wake_.notify_all();
    thread_.join();
}

bool LMqttClient::Publish(const std::string& topic, const std::string& payload, bool retain) {
    if (!connected_) return false;
    return mosquitto_publish(client_, nullptr, topic.c_str(), int(payload.size()), payload.data(),
                             kQos, retain) == MOSQ_ERR_SUCCESS;
}

bool LMqttClient::Subscribe(const std::string& pattern) {
    if (!connected_) return false;
    return mosquitto_subscribe(client_, nullptr, pattern.c_str(), kQos) == MOSQ_ERR_SUCCESS;
}

bool LMqttClient::Unsubscribe(const std::string& pattern) {
    if (!connected_) return false;
    return mosquitto_unsubscribe(client_, nullptr, pattern.c_str()) == MOSQ_ERR_SUCCESS;
}

void LMqttClient::Wait(std::chrono::milliseconds span) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, span, [this] { return stopping_.load(); });
}

void LMqttClient::Run() {
    const std::string where = EndpointText(session_.host, session_.port);
    auto backOff = std::chrono::milliseconds(kBrokerFirstBackOff);
    while (!stopping_) {
        problem_.clear();
        int rc = mosquitto_connect(client_, session_.host.c_str(), session_.port, kKeepAliveS);
        if (rc == MOSQ_ERR_SUCCESS) {
            // The broker's answer and everything after it come through the loop.
            while (!stopping_ && rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop(client_, 1000, 1);
        }
        const bool had = connected_.exchange(false);
        if (stopping_ || leaving_) break;
        if (had) backOff = kBrokerFirstBackOff;
        if (problem_.empty()) problem_ = Why(rc);
        // Once a kind of failure, not at every attempt of a long outage.
        if (had || problem_ != logged_)
            LogLine("the MQTT broker at " + where + ": " + problem_ + "; trying again");
        logged_ = problem_;
        Wait(backOff);
        backOff = std::min<std::chrono::milliseconds>(backOff * 2, kBrokerLastBackOff);
    }
    connected_ = false;
    std::lock_guard lock(mutex_);
    ended_ = true;
    wake_.notify_all();
}

void LMqttClient::OnConnect(mosquitto*, void* self, int rc) {
    auto* me = static_cast<LMqttClient*>(self);
    if (rc != 0) {
        // Refused (a bad password, an unknown client): the loop ends, and
        // the next attempt waits its turn.
        me->problem_ = std::string("refused: ") + mosquitto_connack_string(rc);
        return;
    }
    // The subscriptions first: a command sent by who has seen what we publish
    // next finds them in place.
    if (me->patterns_)
        for (const std::string& p : me->patterns_())
            mosquitto_subscribe(me->client_, nullptr, p.c_str(), kQos);
    me->connected_ = true;
    LogLine("connected to the MQTT broker at " +
            EndpointText(me->session_.host, me->session_.port) + " as " + me->session_.clientId);
    if (me->onConnected_) me->onConnected_();
}

void LMqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* me = static_cast<LMqttClient*>(self);
    if (!me->onMessage_ || !m || !m->topic) return;
    Message msg;
    msg.topic = m->topic;
    if (m->payload && m->payloadlen > 0)
        msg.payload.assign(static_cast<const char*>(m->payload), std::size_t(m->payloadlen));
    msg.retained = m->retain;
    me->onMessage_(msg);
}

}  // namespace ostrel::service
