#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace zqv::testing {

// Another user's program that wants a serial device and waits for it: it tries to open the
// device without pause, and the moment an open succeeds it keeps the device and reads what
// comes. It starts at once, as the user nobody, in a process of its own: root would get past
// the exclusive mode, and a waiter must be kept out by it as any other user is. Until it has
// first been turned away as busy it lets go of what it opens at once and tries more slowly,
// so that the program it waits for can start; from then on it grabs.
class DeviceRacer {
public:
    // The device is made readable and writable by everyone for it. `got` is called, on a
    // thread of the racer's, the moment it has the device.
    DeviceRacer(const std::string& device, std::function<void()> got);
    ~DeviceRacer();
    DeviceRacer(const DeviceRacer&) = delete;
    DeviceRacer& operator=(const DeviceRacer&) = delete;

    bool started() const { return m_pid > 0; }

    struct Catch {
        bool got = false;     // it got the device after an open was refused as busy
        long bytesRead = -1;  // what it read in its first 300 ms with the device
    };
    // Waits up to `waitMs` for it to get the device and hold it for its 300 ms, then ends it.
    Catch Result(int waitMs);

private:
    void Stop();

    int m_pid = -1;
    int m_report = -1;
    Catch m_catch;  // written by the watch before it raises m_reported
    std::atomic<bool> m_reported = false;
    std::thread m_watch;
};

}  // namespace zqv::testing
