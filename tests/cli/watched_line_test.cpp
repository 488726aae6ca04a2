// The line as zqv watches it: an open the system could not serve for want of open files is
// told apart from a port where no flowmeter answered.
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/WatchedLine.h"
#include "serial/OpenFailure.h"

namespace zqv::cli {
namespace {

// A line whose probe fails as the table says; nothing else is asked of it here.
class FailingProbe final : public FlowmeterLine {
public:
    explicit FailingProbe(OpenFailure failure) : m_failure(std::move(failure)) {}
    Presence Probe(int, std::uint32_t, OpenFailure& failure) override
    {
        failure = m_failure;
        return Presence::NotFound;
    }
    Opening Open(CommPort&, int, std::uint32_t) override { return Opening::NotOpen; }
    CommandResult Send(CommPort&, std::string_view) override { return CommandResult::Cancelled; }
    QueryResult Query(CommPort&, std::string_view, std::string&) override
    {
        return QueryResult::Cancelled;
    }
    void Close(CommPort&) override {}
    void EndOperation() override {}
    CommandResult SendAfterCancel(CommPort&, std::string_view) override
    {
        return CommandResult::Cancelled;
    }
    std::string LastErrorLine() const override { return {}; }

private:
    OpenFailure m_failure;
};

TEST(WatchedLine, TellsAnOpenOutOfOpenFilesFromOtherFailures)
{
    const struct {
        OpenFailure failure;
        bool outOfOpenFiles;
    } cases[] = {
        {{OpenError::Unusable, "/dev/ttyUSB0", EMFILE}, true},
        {{OpenError::Unusable, "/dev/ttyUSB0", ENFILE}, true},
        {{OpenError::Unusable, "/dev/ttyUSB0", EIO}, false},
        {{OpenError::NoPermission, "/dev/ttyUSB0", EACCES}, false},
        {{OpenError::None, "/dev/ttyUSB0", 0}, false},  // it opened; nothing answered
    };
    for (const auto& c : cases) {
        FailingProbe probe(c.failure);
        WatchedLine line(probe);
        OpenFailure failure;
        EXPECT_EQ(line.Probe(1, 38400, failure), Presence::NotFound);
        EXPECT_EQ(failure.systemError, c.failure.systemError);
        EXPECT_EQ(line.outOfOpenFiles(), c.outOfOpenFiles) << c.failure.systemError;
    }
}

}  // namespace
}  // namespace zqv::cli
