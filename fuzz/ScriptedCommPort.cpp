// CommPort over the scripted line of ScriptedLine.h, for the fuzz targets: the same class and
// failure texts as the serial layer's, with the device replaced by the script.
#include <algorithm>
#include <cstring>

#include "fuzz/ScriptedLine.h"
#include "serial/CommPort.h"
#include "serial/CommPortTexts.h"

namespace zqv {
namespace fuzz {

ScriptedLine& Line()
{
    static ScriptedLine line;
    return line;
}

void ScriptedLine::Reset()
{
    *this = ScriptedLine{};
}

namespace {

constexpr int kScriptedHandle = 3;

struct Taken {
    bool failed = false;
    std::uint32_t count = 0;
};

// Up to `wanted` bytes from the current piece; with `untilAll`, on through the following
// pieces until the count is in or a silent piece ends the wait.
Taken Take(unsigned char* buffer, std::uint32_t wanted, bool untilAll)
{
    ScriptedLine& line = Line();
    ++line.reads;
    Taken taken;
    while (taken.count < wanted) {
        if (line.next >= line.pieces.size()) {
            taken.failed = taken.count == 0 || untilAll;
            return taken;
        }
        const std::string& piece = line.pieces[line.next];
        const std::size_t n =
            std::min<std::size_t>(wanted - taken.count, piece.size() - line.offset);
        std::memcpy(buffer + taken.count, piece.data() + line.offset, n);
        taken.count += static_cast<std::uint32_t>(n);
        line.offset += n;
        const bool silent = piece.empty();
        if (line.offset >= piece.size()) {
            ++line.next;
            line.offset = 0;
        }
        if (silent || !untilAll) return taken;
    }
    return taken;
}

}  // namespace
}  // namespace fuzz

int CommPort::OpenCommPort(std::uint32_t readTimeout, bool waitForCount)
{
    CloseCommPort();
    fuzz::ScriptedLine& line = fuzz::Line();
    if (line.open == fuzz::ScriptedLine::OpenOutcome::Missing) {
        m_errorText = port_text::kOpenFailed;
        return 1;
    }
    m_handle = fuzz::kScriptedHandle;
    ++line.portsOpen;
    m_readTimeout = readTimeout;
    m_waitForCount = waitForCount;
    if (line.open == fuzz::ScriptedLine::OpenOutcome::SettingsRefused) {
        m_errorText = port_text::kSetStateFailed;
        return 1;
    }
    return 0;
}

void CommPort::CloseCommPort()
{
    if (m_handle != kClosed) --fuzz::Line().portsOpen;
    m_handle = kClosed;
}

int CommPort::WriteCommPort(const void* bytes, std::uint32_t count)
{
    fuzz::ScriptedLine& line = fuzz::Line();
    const std::string text(static_cast<const char*>(bytes), count);
    if (line.onWrite) line.onWrite(text);
    if (!isOpen() || line.writesBeforeFailure == 0) {
        m_errorText = port_text::kWriteFailed;
        return 1;
    }
    if (line.writesBeforeFailure > 0) --line.writesBeforeFailure;
    line.written.push_back(text);
    return 0;
}

CommPort::Received CommPort::Receive(void* buffer, std::uint32_t wanted)
{
    if (!isOpen()) return {.failed = true};
    const fuzz::Taken taken =
        fuzz::Take(static_cast<unsigned char*>(buffer), wanted, m_waitForCount);
    return {.failed = taken.failed, .count = taken.count};
}

// A scripted port closes itself and is never handed to its operation's sharing: no device is
// kept for the sharing to close.
void CommPort::CloseDevice(NativeHandle) {}

// A scripted line is never a connection to a server: there is none to replace.
bool CommPort::ReplaceDroppedConnection()
{
    return false;
}

}  // namespace zqv
