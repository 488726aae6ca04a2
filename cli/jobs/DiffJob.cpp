#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"

namespace zqv::cli {

// The flowmeter against the file, field by field.
void DiffPort(PortSession& session)
{
    session.Step(1, 1, "read");
    SettingsRecord record;
    const PortSession::ReadEnd end = session.ReadFlowmeter(record);
    if (end == PortSession::ReadEnd::Nothing) return;
    if (!session.FileFits(record)) return;  // as apply turns it away
    if (session.Compare(record)) {
        if (end == PortSession::ReadEnd::Complete) session.outcome().result = "equal";
    } else {
        session.Fail(ExitStatus::Different, "different");
    }
}

}  // namespace zqv::cli
