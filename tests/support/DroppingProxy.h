#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace zqv::testing {

// A raw TCP relay on 127.0.0.1 in front of another raw TCP port (ser2net's, say): each
// connection it takes is relayed both ways over a connection of its own to the target. The
// first connection is dropped, as a server drops a client, `dropAfter` once `droppedAfterBytes`
// bytes of the target's have been relayed on it; both of its sides are closed then, and the
// later connections are relayed to the end.
class DroppingProxy {
public:
    DroppingProxy(const std::string& target, std::size_t droppedAfterBytes,
                  std::chrono::milliseconds dropAfter);
    ~DroppingProxy();
    DroppingProxy(const DroppingProxy&) = delete;
    DroppingProxy& operator=(const DroppingProxy&) = delete;

    // "tcp://127.0.0.1:P".
    std::string address() const;
    int connections() const { return m_connections; }
    bool dropped() const { return m_dropped; }

private:
    void Accept();
    void Relay(int client, bool first);

    int m_listener = -1;
    int m_port = 0;
    int m_targetPort = 0;
    std::size_t m_droppedAfterBytes;
    std::chrono::milliseconds m_dropAfter;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_connections = 0;
    std::atomic<bool> m_dropped = false;
    std::vector<std::thread> m_relays;  // touched by the accepting thread alone until it ends
    std::thread m_accepting;
};

}  // namespace zqv::testing
