#pragma once

namespace zqv {

// What a wait on the line watches besides the port: a descriptor that becomes readable when
// someone asks the work in progress to stop. Waits poll() it together with the port, so a
// stop ends even a 10-second wait at once, without anyone checking a flag every few
// milliseconds. A default token is never raised.
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(int fd) : m_fd(fd) {}

    // -1 when there is nothing to watch.
    int fd() const { return m_fd; }
    // Looks without waiting.
    bool raised() const;

private:
    int m_fd = -1;
};

// Owns the descriptor behind the tokens it hands out. Raise may be called from any thread;
// the descriptor stays readable until Clear.
class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    CancelToken token() const { return CancelToken(m_fd); }
    void Raise();
    void Clear();
    bool raised() const { return token().raised(); }

private:
    int m_fd = -1;
};

}  // namespace zqv
