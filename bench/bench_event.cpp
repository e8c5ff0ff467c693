// Hand-over cost between two threads through our Event, the primitive under
// every link worker's wait.

#include <benchmark/benchmark.h>

#include <thread>

#include "Event.h"

static void BM_EventPingPong(benchmark::State& state) {
    platform::Event ping, pong, stop;
    std::thread peer([&] {
        for (;;) {
            int i = platform::Event::WaitAny({&stop, &ping}, platform::Event::kInfinite);
            if (i == 0) return;
            pong.Set();
        }
    });
    for (auto _ : state) {
        ping.Set();
        pong.Wait(platform::Event::kInfinite);
    }
    stop.Set();
    peer.join();
}
BENCHMARK(BM_EventPingPong)->UseRealTime();
