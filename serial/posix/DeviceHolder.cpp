#include "serial/posix/DeviceHolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace zqv {
namespace {

// Pseudo-terminal devices (/dev/pts/N) have the majors 136 to 143, N counted across them.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
constexpr unsigned kPtyMinors = 256;
// The multiplexer that hands out their other ends.
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

int PtyNumber(dev_t device)
{
    return PseudoTerminalNumber(major(device), minor(device));
}

// A directory opened relative to another, closed with it. /proc is walked with descriptors
// and names relative to them, read straight into a buffer of its own: every path the kernel
// need not look up again from the root, and every call and string spared (a DIR stream costs
// two fcntl calls and an allocation), counts when there are thousands of processes.
class Directory {
public:
    Directory(int at, const char* name)
        : m_fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~Directory()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The next name, null at the end (or on a failed read); "." and ".." are left out.
    const char* Next()
    {
        for (;;) {
            if (m_at >= m_filled) {
                const ssize_t got = ::getdents64(m_fd, m_buffer, sizeof m_buffer);
                if (got <= 0) return nullptr;
                m_filled = std::size_t(got);
                m_at = 0;
            }
            const auto* entry = reinterpret_cast<const dirent64*>(m_buffer + m_at);
            m_at += entry->d_reclen;
            if (entry->d_name[0] != '.') return entry->d_name;
        }
    }

private:
    int m_fd = -1;
    alignas(dirent64) char m_buffer[8192];
    std::size_t m_filled = 0;
    std::size_t m_at = 0;
};

// Which pseudo-terminal an open multiplexer descriptor is the other end of.
int PtyNumberOfMultiplexer(int fdInfoDirectory, const char* descriptor)
{
    const int fd = ::openat(fdInfoDirectory, descriptor, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return -1;
    const std::string_view info(text, std::size_t(got));
    constexpr std::string_view kIndex = "tty-index:";
    const std::size_t at = info.find(kIndex);
    if (at == std::string_view::npos) return -1;
    std::size_t from = at + kIndex.size();
    while (from < info.size() && (info[from] == ' ' || info[from] == '\t')) ++from;
    int number = -1;
    std::from_chars(info.data() + from, info.data() + info.size(), number);
    return number;
}

bool IsMultiplexer(const struct stat& open)
{
    return S_ISCHR(open.st_mode) && major(open.st_rdev) == kPtmxMajor &&
           minor(open.st_rdev) == kPtmxMinor;
}

bool IsProcessId(const char* name, int& pid)
{
    const char* end = name + std::strlen(name);
    const auto [stop, error] = std::from_chars(name, end, pid);
    return error == std::errc() && stop == end && pid > 0;
}

bool IsWanted(const std::vector<dev_t>& wanted, dev_t device)
{
    return std::ranges::find(wanted, device) != wanted.end();
}

// The wanted devices a process has open as a user of them. The process that holds a
// pseudo-terminal's other end (a simulated instrument, a network server) usually keeps the
// device side open too, so that it sees no hang-up between our opens: it is the device, not
// another program using it, and such a device is left out. Only a process that has a wanted
// pseudo-terminal open has its multiplexers' far ends read (a file each): most processes on a
// machine hold a terminal of their own, and these reads would cost more than all the rest.
std::vector<dev_t> DevicesUsed(int proc, const char* pid, const std::vector<dev_t>& wanted)
{
    std::vector<dev_t> used;
    char path[64];
    std::snprintf(path, sizeof path, "%s/fd", pid);
    // Another user's process cannot be looked into without privilege: the open fails at once.
    Directory descriptors(proc, path);
    if (!descriptors.isOpen()) return used;
    std::vector<std::string> multiplexers;
    bool pseudoTerminals = false;
    while (const char* name = descriptors.Next()) {
        struct stat open {};
        if (::fstatat(descriptors.fd(), name, &open, 0) != 0 || !S_ISCHR(open.st_mode)) continue;
        if (IsMultiplexer(open)) {
            multiplexers.emplace_back(name);
        } else if (IsWanted(wanted, open.st_rdev)) {
            pseudoTerminals = pseudoTerminals || PtyNumber(open.st_rdev) >= 0;
            used.push_back(open.st_rdev);
        }
    }
    // Which far ends it holds matters only where it has a wanted pseudo-terminal open too.
    if (!pseudoTerminals || multiplexers.empty()) return used;
    std::snprintf(path, sizeof path, "%s/fdinfo", pid);
    const Directory fdInfo(proc, path);
    for (const std::string& multiplexer : multiplexers) {
        const int farEnd =
            fdInfo.isOpen() ? PtyNumberOfMultiplexer(fdInfo.fd(), multiplexer.c_str()) : -1;
        std::erase_if(used,
                      [&](dev_t device) { return farEnd >= 0 && PtyNumber(device) == farEnd; });
    }
    return used;
}

bool StillUses(int pid, dev_t device)
{
    const Directory proc(AT_FDCWD, "/proc");
    if (!proc.isOpen()) return true;  // nothing can be told: the first look stands
    return !DevicesUsed(proc.fd(), std::to_string(pid).c_str(), {device}).empty();
}

// Who uses each wanted device: the first process found for each, in the order of /proc, this
// one left out.
using Users = std::map<dev_t, int>;

// The processes to look into, by the names /proc gives them, in its order.
std::vector<std::string> ProcessNames(Directory& processes, int self)
{
    std::vector<std::string> names;
    while (const char* name = processes.Next()) {
        int pid = 0;
        if (IsProcessId(name, pid) && pid != self) names.emplace_back(name);
    }
    return names;
}

// The walk costs a system call for every descriptor of every process, and the processes are
// independent of one another: where the machine has cores to spare, the walk is shared out
// among a few threads (the calling thread one of them), a batch of processes at a time. What
// each batch found is kept apart and put together in the order of the processes, so that the
// first user found is the one the walk in order would have found.
constexpr std::size_t kBatch = 32;
constexpr unsigned kMostWalkers = 4;

unsigned Walkers(std::size_t processes)
{
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned spare = cores > 1 ? cores - 1 : 1;
    const std::size_t batches = (processes + kBatch - 1) / kBatch;
    return unsigned(
        std::max<std::size_t>(1, std::min<std::size_t>({spare, kMostWalkers, batches})));
}

Users LookThroughProcesses(const std::vector<dev_t>& wanted)
{
    Users users;
    Directory processes(AT_FDCWD, "/proc");
    if (!processes.isOpen()) return users;
    const std::vector<std::string> names = ProcessNames(processes, ::getpid());
    const std::size_t batches = (names.size() + kBatch - 1) / kBatch;
    std::vector<std::vector<std::pair<dev_t, int>>> found(batches);
    std::atomic<std::size_t> next = 0;
    const auto walk = [&] {
        for (std::size_t batch = next++; batch < batches; batch = next++) {
            const std::size_t end = std::min(names.size(), (batch + 1) * kBatch);
            for (std::size_t i = batch * kBatch; i < end; ++i) {
                for (dev_t device : DevicesUsed(processes.fd(), names[i].c_str(), wanted))
                    found[batch].emplace_back(device, std::atoi(names[i].c_str()));
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < Walkers(names.size()); ++i) {
            try {
                helpers.emplace_back(walk);
            } catch (const std::system_error&) {
                break;  // no thread to spare after all: the ones there do the walk
            }
        }
        walk();
    }  // the helpers have ended here
    for (const auto& batch : found) {
        for (const auto& [device, pid] : batch) users.emplace(device, pid);
    }
    return users;
}

// The look costs a system call for each descriptor of each process, so operations that
// want it at the same moment (zqv on eight ports) share one: a call is answered by a look
// that began after the call did, which sees all that a look of its own would have seen. Each
// call says which device it wants before it waits, and a look keeps only the users of the
// devices wanted when it began: the calls it answers.
class SharedLooks {
public:
    int UserOf(dev_t device)
    {
        std::unique_lock lock(m_mutex);
        m_wanted.push_back(device);
        const std::uint64_t wanted = m_started + 1;  // the first look to begin after this call
        while (m_finished < wanted) {
            if (m_looking) {
                m_ended.wait(lock);
                continue;
            }
            m_looking = true;
            const std::uint64_t number = ++m_started;
            const std::vector<dev_t> devices = m_wanted;
            lock.unlock();
            Users users = LookThroughProcesses(devices);
            lock.lock();
            m_latest = std::move(users);
            m_finished = number;
            m_looking = false;
            m_ended.notify_all();
        }
        m_wanted.erase(std::ranges::find(m_wanted, device));
        const auto user = m_latest.find(device);
        return user == m_latest.end() ? 0 : user->second;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_looking = false;
    std::uint64_t m_started = 0;
    std::uint64_t m_finished = 0;
    std::vector<dev_t> m_wanted;  // of the calls waiting, one entry each
    Users m_latest;               // what the last finished look found
};

// Never destroyed: a look may still be wanted while the program ends.
SharedLooks& Looks()
{
    static auto* looks = new SharedLooks;
    return *looks;
}

// Where sysfs is missing nothing can be told, and the device is taken for what it was set as.
bool IsTerminal(dev_t device)
{
    if (PtyNumber(device) >= 0) return true;  // pseudo-terminals have no sysfs entry
    const std::filesystem::path entry = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                                        std::to_string(minor(device)) + "/subsystem";
    std::error_code error;
    const std::filesystem::path subsystem = std::filesystem::read_symlink(entry, error);
    return error || subsystem.filename() == "tty";
}

}  // namespace

int PseudoTerminalNumber(unsigned majorNumber, unsigned minorNumber)
{
    if (majorNumber < kFirstPtyMajor || majorNumber > kLastPtyMajor) return -1;
    return int((majorNumber - kFirstPtyMajor) * kPtyMinors + minorNumber);
}

bool IsTerminalDevice(const std::string& devicePath)
{
    struct stat device {};
    return ::stat(devicePath.c_str(), &device) == 0 && S_ISCHR(device.st_mode) &&
           IsTerminal(device.st_rdev);
}

std::string ProcessName(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

DeviceHolder FindDeviceHolder(const std::string& devicePath)
{
    struct stat device {};
    if (devicePath.empty() || ::stat(devicePath.c_str(), &device) != 0 ||
        !S_ISCHR(device.st_mode) || !IsTerminal(device.st_rdev))
        return {};

    // A process between fork and exec holds its parent's descriptors until exec has closed
    // them one by one: caught halfway, the child of a simulated instrument or a network server
    // holds the device side without the other end it would be left out for. A holder is named
    // only when it still holds the device a moment later; one that has let go is looked past.
    for (int look = 0; look < 3; ++look) {
        const int pid = Looks().UserOf(device.st_rdev);
        if (pid == 0) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (StillUses(pid, device.st_rdev)) return {pid, ProcessName(pid)};
    }
    return {};
}

}  // namespace zqv
