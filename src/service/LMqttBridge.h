#pragma once
// The processors on an MQTT broker (`ostreld --mqtt`, the [mqtt] section):
// for each processor served, its state retained under
// `<prefix><id>/...` (the preset, each channel's gain, mute, polarity and
// source, the levels and clip flags at the configured rate, its
// availability), commands taken on `.../set` topics, and Home Assistant's
// discovery documents under `<discovery prefix><component>/<id>/...`.
//
// What it publishes is what the processor's event stream tells (the bridge
// is one more LEventSink of each processor, fed by the connection's
// listeners), and what it reads it reads on the processor's thread
// (LProcessor::Read). A command is a request of the API (HandleApi, source
// "mqtt"): a PATCH, PUT show, a recall or a GET of settings, checked and
// queued as the API's are; a refusal goes out on `<prefix><id>/error` with
// its reason, and nothing is sent. Commands of one processor go one at a
// time; those that wait meanwhile are coalesced per setting, the last value
// winning, in the order given. A command the broker hands over as retained
// (stored before the daemon subscribed) is never applied. No Qt.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LApi.h"
#include "LDaemonOptions.h"

namespace ostrel::service {

class LMqttClient;

// The daemon-wide part of the topics: `<prefix><daemon>/status`.
std::string MqttDaemonId(const std::string& clientId);
// A processor's ID in topics and unique IDs: the daemon's and the
// processor's name, each kept to A-Z a-z 0-9 '-' '_' ("ostreld-hall_dsp0").
std::string MqttProcessorId(const std::string& clientId, const std::string& name);
// The client ID when none is configured: "ostreld-" and the host's name.
std::string DefaultMqttClientId();

class LMqttBridge {
  public:
    // `password`: the broker's, read from its file already.
    LMqttBridge(MqttOptions options, std::optional<std::string> password);
    ~LMqttBridge();
    LMqttBridge(const LMqttBridge&) = delete;
    LMqttBridge& operator=(const LMqttBridge&) = delete;

    // Connects in the background (again after each loss, with a back-off).
    void Start();
    // The processors served now (at start and after SIGHUP): the new ones
    // are published, those left out have their discovery documents cleared.
    void SetProcessors(const ProcessorList& list);
    // Says "offline" for the daemon and leaves the broker.
    void Stop();

    struct Shared;
    struct Entry;

  private:
    void Connected();
    void OnMessage(const std::string& topic, const std::string& payload, bool retained);

    std::shared_ptr<Shared> shared_;
    std::mutex mutex_;  // entries_ and clearing_; never held across a call out
    std::vector<std::shared_ptr<Entry>> entries_;
    // Processors left out, whose documents are cleared again at the next
    // connection (the broker may have been away when they went).
    std::vector<std::shared_ptr<Entry>> clearing_;
};

}  // namespace ostrel::service
