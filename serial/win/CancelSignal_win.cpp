// Windows has no descriptor to wait on beside a port in a synchronous ReadFile, so a token's
// number names a flag here. A read or write looks at it before its one blocking call and
// fails at once when it is raised; a call already waiting ends at its own time-out.
#include "serial/CancelSignal.h"

#include <map>
#include <mutex>

namespace zqv {
namespace {

struct Flags {
    std::mutex mutex;
    std::map<int, bool> raised;
    int next = 0;
};

Flags& flags()
{
    static Flags instance;
    return instance;
}

void Set(int id, bool raised)
{
    Flags& f = flags();
    std::lock_guard lock(f.mutex);
    f.raised[id] = raised;
}

}  // namespace

bool CancelToken::raised() const
{
    if (m_fd < 0) return false;
    Flags& f = flags();
    std::lock_guard lock(f.mutex);
    const auto it = f.raised.find(m_fd);
    return it != f.raised.end() && it->second;
}

CancelSignal::CancelSignal()
{
    Flags& f = flags();
    std::lock_guard lock(f.mutex);
    m_fd = f.next++;
    f.raised[m_fd] = false;
}

CancelSignal::~CancelSignal()
{
    Flags& f = flags();
    std::lock_guard lock(f.mutex);
    f.raised.erase(m_fd);
}

void CancelSignal::Raise()
{
    Set(m_fd, true);
}

void CancelSignal::Clear()
{
    Set(m_fd, false);
}

}  // namespace zqv
