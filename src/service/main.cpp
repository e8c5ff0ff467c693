// ostreld: the processor as a service. See LDaemonOptions.h for its command
// line, LHttpServer.h for the API's transport, LProcessor.h for the processors.
#include <signal.h>
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "HidBackend.h"
#include "LDaemonOptions.h"
#include "LForwarder.h"
#include "LHttpServer.h"
#include "LMqttBridge.h"
#include "LNameCodec.h"
#include "LOwnerProfile.h"
#include "LPackageVersion.h"
#include "LServiceText.h"

#ifdef OSTREL_HAVE_HIDAPI
#include "HidapiBackend.h"
#endif

namespace {

using namespace ostrel::service;
namespace asio = boost::asio;

constexpr int kUsage = 2;
// The API's threads. The processors' own threads do the work; the API only
// parses, hands over and writes, and a second thread of it costs more in
// hand-overs between the two (futex and epoll calls, a GET's CPU time a
// quarter higher) than it serves.
constexpr int kApiThreads = 1;

// A whole line at a time, as the processors' and the broker's threads log
// theirs: a test reads the ports from these lines.
void Say(const std::string& text) {
    LogLine(text);
}

// The processors to hold: the command line's, else the configuration file's
// (and then its broker section, under what the command line gave).
std::optional<std::vector<ProcessorSpec>> Processors(DaemonOptions& o, std::string& error) {
    if (!o.processors.empty()) return o.processors;
    if (!o.configGiven && !std::filesystem::exists(o.configFile)) {
        error = "no processor: give --net, --serial or --usb, or a configuration file (" +
                o.configFile + ")";
        return std::nullopt;
    }
    MqttOptions broker;
    auto specs = ReadDaemonConfig(o.configFile, error, &broker);
    if (specs && specs->empty()) {
        error = o.configFile + " names no processor";
        return std::nullopt;
    }
    if (!specs) return specs;
    for (const auto& [key, value] : o.mqttGiven)
        if (!SetMqttKey(broker, key, value, error)) return std::nullopt;
    o.mqtt = std::move(broker);
    return specs;
}

ProcessorList StartProcessors(std::vector<ProcessorSpec> specs, const DaemonOptions& options,
                              platform::HidBackend* hid) {
    ProcessorList list;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        specs[i].lookEveryMs = options.lookEveryMs;
        list.push_back(std::make_shared<LProcessor>(static_cast<int>(i), specs[i], hid));
    }
    for (auto& p : list) p->Start();
    return list;
}

void StopProcessors(const ProcessorList& list) {
    // All at once: each sends its end command meanwhile.
    std::vector<std::thread> stops;
    for (const auto& p : list) stops.emplace_back([p] { p->Stop(); });
    for (auto& t : stops) t.join();
}

bool SameProcessor(const ProcessorSpec& a, const ProcessorSpec& b) {
    return a.name == b.name && a.link.kind == b.link.kind && a.link.host == b.link.host &&
           a.link.port == b.link.port && a.link.device == b.link.device &&
           a.deviceId == b.deviceId && a.passwordFile == b.passwordFile;
}

// A configuration read again: a processor it names as before stays as it is
// (connected, its event streams open, at its new place in the list); the
// others start. `gone` gets the processors it no longer names.
ProcessorList KeepOrStart(const ProcessorList& old, std::vector<ProcessorSpec> specs,
                          const DaemonOptions& options, platform::HidBackend* hid,
                          ProcessorList& gone) {
    ProcessorList next;
    std::vector<bool> kept(old.size(), false);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        std::shared_ptr<LProcessor> same;
        for (std::size_t k = 0; k < old.size() && !same; ++k)
            if (!kept[k] && SameProcessor(old[k]->Spec(), specs[i])) {
                kept[k] = true;
                same = old[k];
            }
        if (same) {
            same->SetIndex(static_cast<int>(i));
        } else {
            specs[i].lookEveryMs = options.lookEveryMs;
            same = std::make_shared<LProcessor>(static_cast<int>(i), specs[i], hid);
            same->Start();
        }
        next.push_back(std::move(same));
    }
    for (std::size_t k = 0; k < old.size(); ++k)
        if (!kept[k]) gone.push_back(old[k]);
    return next;
}

// As many file descriptors as the system lets this process have: every
// connection holds one, and the server's limit of connections must be
// reached before the system's is.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // The signals are taken by Asio's signal set alone; no other thread gets them.
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);

    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseDaemonArguments(args, error);
    if (!options) {
        Say(error);
        return kUsage;
    }
    if (options->help) {
        std::cout << DaemonHelp();
        return 0;
    }
    if (options->version) {
        std::cout << "ostreld " << ostrel::PackageVersion << "\n";
        return 0;
    }
    auto specs = Processors(*options, error);
    if (!specs) {
        Say(error);
        return kUsage;
    }
    ServerOptions server;
    server.host = options->listenHost;
    server.port = options->listenPort;
    server.webDir = options->webDir;
    server.trust.allowHosts = options->allowHosts;
    server.trust.allowOrigins = options->allowOrigins;
    server.perPeer = options->connectionsPerPeer;
    if (options->tokenFile) {
        server.token = ReadTokenFile(*options->tokenFile, error);
        if (!server.token) {
            Say(error);
            return kUsage;
        }
    }
    if (auto problem = OwnerProfilesProblem(*specs, server.token)) {
        Say(*problem);
        return kUsage;
    }
    ForwardOptions forward;
    forward.on = options->forward;
    forward.host = options->forwardHost;
    forward.port = options->forwardPort;
    if (!options->forwardAllow.empty()) {
        auto rules = ParsePeerRules(options->forwardAllow, error);
        if (!rules) {
            Say(error);
            return kUsage;
        }
        forward.allow = std::move(*rules);
    }
    if (forward.on && !IsLoopback(forward.host) && forward.allow.empty()) {
        // The processor's protocol has no token: who may use it is said by address.
        Say("--forward " + forward.host +
            " is not loopback: give --forward-allow with the addresses it may serve");
        return kUsage;
    }
    std::optional<std::string> mqttPassword;
    if (!options->mqtt.url.empty() && options->mqtt.passwordFile) {
        mqttPassword = ReadSecretFile(*options->mqtt.passwordFile, "broker's password file", error);
        if (!mqttPassword) {
            Say(error);
            return kUsage;
        }
    }
    if (!options->mqtt.url.empty() && options->mqtt.url.rfind("mqtt://", 0) == 0 && mqttPassword &&
        !IsLoopback(options->mqtt.host))
        Say("the broker's password goes to " + options->mqtt.host +
            " in the clear: give mqtts:// for TLS");
    if (!IsLoopback(server.host) && !server.token) {
        Say("--listen " + server.host +
            " is not loopback: give --token-file, so that only who has the token is served");
        return kUsage;
    }
    {
        std::string locale = "C";
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
            if (const char* v = std::getenv(name); v && *v) {
                locale = v;
                break;
            }
        ostrel::SetNameCodePage(ostrel::NameCodePageOfLocale(locale));
    }

    RaiseDescriptorLimit();
    std::unique_ptr<platform::HidBackend> hid;
#ifdef OSTREL_HAVE_HIDAPI
    hid = std::make_unique<platform::HidapiBackend>();
#endif

    asio::io_context ioc;
    LHttpServer http(ioc, server);
    if (auto problem = http.Listen()) {
        Say(*problem);
        return 1;
    }
    http.SetProcessors(StartProcessors(*specs, *options, hid.get()));
    std::unique_ptr<LMqttBridge> mqtt;
    // The first processor served is the one a forwarded client reaches.
    LForwarder forwarder(ioc, forward, [&http]() -> std::shared_ptr<LProcessor> {
        const auto list = http.Processors();
        return list && !list->empty() ? list->front() : nullptr;
    });
    if (forward.on) {
        if (auto problem = forwarder.Listen()) {
            Say(*problem);
            if (options->forwardGiven) {
                StopProcessors(*http.Processors());
                return 1;
            }
            // The default port taken (another program on 9761): the API
            // serves on without it.
            Say("no forwarded port; give --forward ADDR:PORT for one");
        } else {
            Say("forwarding " + specs->front().name + " on " + forward.host + ":" +
                std::to_string(forwarder.Port()) +
                (forwarder.DiscoveryPort() != 0
                     ? " (discovery on UDP " + std::to_string(forwarder.DiscoveryPort()) + ")"
                     : std::string()));
        }
    }
    Say("listening on " + EndpointText(server.host, http.Port()));
    // The broker, connected in the background: the API serves whether it is there or not.
    if (!options->mqtt.url.empty()) {
        mqtt = std::make_unique<LMqttBridge>(options->mqtt, mqttPassword);
        mqtt->SetProcessors(*http.Processors());
        mqtt->Start();
    }

    // The processors a new configuration left out, ended off the API's thread
    // (each sends its end command), so the clients are served meanwhile.
    std::vector<std::thread> retiring;
    asio::signal_set signals(ioc, SIGINT, SIGTERM, SIGHUP);
    std::function<void(const boost::system::error_code&, int)> onSignal =
        [&](const boost::system::error_code& ec, int signal) {
            if (ec) return;
            if (signal != SIGHUP) {
                forwarder.Stop();
                http.Stop();
                ioc.stop();
                return;
            }
            // SIGHUP: the configuration file again, when the processors came from it.
            if (!options->processors.empty()) {
                Say("SIGHUP: the processors come from the command line; nothing to read");
            } else {
                std::string why;
                auto again = ReadDaemonConfig(options->configFile, why);
                if (again)
                    if (auto problem = OwnerProfilesProblem(*again, server.token)) {
                        why = *problem;
                        again.reset();
                    }
                if (!again) {
                    Say("SIGHUP: " + why + "; the processors stay as they were");
                } else {
                    ProcessorList gone;
                    const auto old = http.Processors();
                    http.SetProcessors(KeepOrStart(*old, *again, *options, hid.get(), gone));
                    if (mqtt) mqtt->SetProcessors(*http.Processors());
                    Say("SIGHUP: read " + options->configFile +
                        " again: " + std::to_string(again->size()) + " processor(s), " +
                        std::to_string(old->size() - gone.size()) + " kept as they were");
                    if (!gone.empty()) retiring.emplace_back([gone] { StopProcessors(gone); });
                }
            }
            signals.async_wait(onSignal);
        };
    signals.async_wait(onSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

    std::vector<std::thread> threads;
    for (int i = 1; i < kApiThreads; ++i) threads.emplace_back([&ioc] { ioc.run(); });
    ioc.run();
    for (auto& t : threads) t.join();
    for (auto& t : retiring) t.join();
    if (mqtt) mqtt->Stop();
    StopProcessors(*http.Processors());
    Say("stopped");
    return 0;
}
