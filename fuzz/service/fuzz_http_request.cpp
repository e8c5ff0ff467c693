// The HTTP layer of `ostreld` in process: the bytes of a request read by
// Beast's parser with the server's limits, decided as the server decides
// (LHttpDispatch: the UTF-8, Host, Origin and body type checks, the token, the
// route) and answered by the API's handlers, against a processor held on the
// simulated device (USB through the fake HID backend). Whatever the bytes:
// nothing crashes, every request is answered, once and within its time, no
// answer is a 500 (a handler that failed), and every JSON answer reads back
// as JSON.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "DeviceSim.h"
#include "FakeHid.h"
#include "LHttpDispatch.h"
#include "LHttpServer.h"
#include "LProcessor.h"

namespace {

using namespace ostrel::service;
namespace http = boost::beast::http;

// One processor on the simulated device, connected once for the whole run.
struct Rig {
    devsim::DeviceSim device;
    devsim::FakeHidBackend hid;
    std::shared_ptr<LProcessor> processor;
    ProcessorList list;
    RequestGate gate;

    Rig() {
        ProcessorSpec spec;
        spec.name = "hall";
        spec.link.kind = ostrel::LinkKind::Usb;
        spec.link.device = hid.Plug(device);
        processor = std::make_shared<LProcessor>(0, spec, &hid);
        processor->Start();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!processor->Snapshot().value("online", false)) {
            if (std::chrono::steady_clock::now() > until) std::abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        list = {processor};
        std::string error;
        gate.trust.allowHosts = *ParseAllowedHosts("studio.local", error);
        gate.trust.allowOrigins = *ParseAllowedOrigins("http://panel.example", error);
    }
    ~Rig() { processor->Stop(); }
};

void CheckJson(const ApiResult& r) {
    if (r.status == 500) std::abort();
    if (r.contentType.rfind("application/json", 0) == 0 &&
        nlohmann::json::parse(r.body, nullptr, false).is_discarded())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    http::request_parser<http::string_body> parser;
    parser.body_limit(LHttpServer::kBodyLimit);
    parser.header_limit(LHttpServer::kHeaderLimit);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    if (ec || !parser.is_done()) return 0;
    const HttpRequest req = parser.release();

    const Decision d = Decide(req, rig.gate, rig.list, "127.0.0.1");
    if (d.kind == Decision::Kind::Answer) CheckJson(d.answer);
    if (d.kind != Decision::Kind::Api) return 0;
    std::mutex mutex;
    std::condition_variable answered;
    int answers = 0;
    std::optional<ApiResult> result;
    HandleApi(rig.list, false, d.caller, d.api, [&](ApiResult r) {
        std::lock_guard lock(mutex);
        ++answers;
        result = std::move(r);
        answered.notify_all();
    });
    std::unique_lock lock(mutex);
    // A recall reads the processor whole: seconds at most, never a wait without end.
    if (!answered.wait_for(lock, std::chrono::seconds(60), [&] { return answers > 0; }))
        std::abort();
    CheckJson(*result);
    return 0;
}
