#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zqv::testing {

// A pseudo-terminal pair for playing the far end of a serial line by hand: the code under
// test opens devicePath() as its serial device, the test talks on the other side.
//
// The pair keeps a descriptor of its own on the device side, in raw mode, so that the far end
// does not see a hang-up whenever the port under test closes, and so that a test can look at
// the device's line settings. Throws std::runtime_error when no pair can be made.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& devicePath() const { return m_devicePath; }
    int deviceSideFd() const { return m_deviceSide; }

    // Sends bytes from the far end to the device side.
    void send(std::string_view bytes);
    // What the device side sent, until `count` bytes have come or `timeout` has passed.
    std::string receive(std::size_t count, std::chrono::milliseconds timeout);
    // Closes the far end, as a line that goes dead: the device side is hung up.
    void hangUp();
    // Sends `piece` over and over, as fast as the device side takes it, until `stop` is set:
    // a line that never stops sending. Waits at most a millisecond at a time for room, so it
    // ends soon once told, whether or not anyone reads.
    void flood(std::string_view piece, const std::atomic<bool>& stop);

private:
    std::string m_devicePath;
    int m_farEnd = -1;
    int m_deviceSide = -1;
};

// PtyPair::flood on a thread of its own, from construction to destruction.
class Flood {
public:
    Flood(PtyPair& pty, std::string piece)
        : m_thread([this, &pty, piece = std::move(piece)] { pty.flood(piece, m_stop); })
    {
    }
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

private:
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// One piece of a scripted answer: sent `after` the previous piece (or after the trigger).
struct Chunk {
    std::chrono::milliseconds after{0};
    std::string bytes;
};

// On a thread of its own: waits until `expected` bytes have come from the device side (at
// most `wait`), then sends the chunks in order. The future gives the bytes received.
std::future<std::string> AnswerAfterReceiving(
    PtyPair& pty, std::size_t expected, std::vector<Chunk> chunks,
    std::chrono::milliseconds wait = std::chrono::seconds(5));

}  // namespace zqv::testing
