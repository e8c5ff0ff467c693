#pragma once
// The simulated device on loopback sockets, as the editor's network side
// meets the real one: a TCP server that takes request frames and answers
// them (the device's port 9761), a UDP endpoint that answers discovery
// probes and requests and takes frame copies (the device's port 30303), and
// a second UDP endpoint from which it sends frames over UDP (the real device
// uses source port 39030). Every port is chosen by the system unless the test
// asks for one. Everything binds to 127.0.0.1 only. Plain POSIX sockets, one
// thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceSim.h"

namespace devsim {

class NetDevice {
  public:
    struct Options {
        std::uint16_t tcpPort = 0;        // 0: chosen by the system
        std::uint16_t udpPort = 0;        // discovery and frame copies
        std::uint16_t frameSendPort = 0;  // source port of the device's UDP frames
        bool answerDiscovery = true;      // answer probes and requests
        BSTM discoveryAnswer = BSTM{'O', 's', 't', 'r', 'e', 'l'};
    };

    explicit NetDevice(DeviceSim& device);
    NetDevice(DeviceSim& device, Options options);
    ~NetDevice();
    NetDevice(const NetDevice&) = delete;
    NetDevice& operator=(const NetDevice&) = delete;

    // Binds the three sockets on 127.0.0.1 and starts the thread.
    bool Start();
    void Stop();

    std::uint16_t TcpPort() const { return tcpPort_; }
    std::uint16_t UdpPort() const { return udpPort_; }
    std::uint16_t FrameSendPort() const { return frameSendPort_; }

    // Answer discovery or stay quiet (the editor then selects no address).
    void SetAnswerDiscovery(bool on) { answerDiscovery_ = on; }

    // Sends bytes as one datagram to 127.0.0.1:port, from the frame port
    // (fromFramePort) or from the discovery port.
    bool SendDatagram(std::uint16_t port, const BSTM& bytes, bool fromFramePort = true);
    // Sends bytes to the connected TCP client as they stand.
    bool SendTcp(const BSTM& bytes);
    // Closes the TCP client's connection (the device drops the link).
    void DropClient();

    // What arrived, for tests (copies).
    std::vector<BSTM> TcpReceived() const;  // each read of the TCP connection
    std::vector<BSTM> UdpReceived() const;  // datagrams at the UDP port
    int ProbesAnswered() const { return probesAnswered_; }
    int Connections() const { return connections_; }
    bool ClientConnected() const { return client_ >= 0; }
    // Returns true once every byte a client has sent so far has reached the
    // device (and its answer has started), a closed connection included;
    // false if that takes past `limit`. A test that looks at what the device
    // took, once the program on the other side has ended, waits here first.
    bool WaitUntilTaken(std::chrono::milliseconds limit);

    // Runs fn with the device under the simulator's lock.
    template <class Fn>
    auto WithDevice(Fn&& fn) {
        std::lock_guard l(deviceMutex_);
        return fn(device_);
    }

  private:
    void Run();
    void OnTcpData();
    void OnDatagram();
    void CloseClient();

    DeviceSim& device_;
    Options options_;
    std::mutex deviceMutex_;
    mutable std::mutex logMutex_;
    std::vector<BSTM> tcpReceived_;
    std::vector<BSTM> udpReceived_;
    std::atomic<int> probesAnswered_{0};
    std::atomic<int> connections_{0};
    std::atomic<bool> answerDiscovery_{true};

    int listen_ = -1;
    std::atomic<int> client_{-1};
    int udp_ = -1;
    int frameUdp_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t tcpPort_ = 0, udpPort_ = 0, frameSendPort_ = 0;
    std::mutex sendMutex_;  // writes to the client socket, reads from it, its close
    std::atomic<std::size_t> tcpBytesIn_{0};     // read from the client (under sendMutex_)
    std::atomic<std::size_t> tcpBytesTaken_{0};  // of them, handed to the device
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace devsim
