#include "cli/jobs/PortJob.h"

#include "cli/jobs/ChangeRecord.h"
#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"

namespace zqv::cli {

PortOutcome RunPortJob(const PortJob& job)
{
    PortSession session(job);
    switch (job.command) {
    case Command::Read: ReadPort(session); break;
    case Command::Identify: IdentifyPort(session); break;
    case Command::Diff: DiffPort(session); break;
    case Command::Apply: ApplyPort(session); break;
    case Command::Default: DefaultPort(session); break;
    case Command::Check: CheckPort(session); break;
    case Command::Undo: UndoPort(session); break;
    case Command::History: break;  // no flowmeter job
    case Command::Record: break;   // no flowmeter job
    case Command::Ports: break;    // no flowmeter job
    }
    // Before zqv prints the outcome, so that a change it reports is in the history.
    RecordChange(session);
    return std::move(session.outcome());
}

}  // namespace zqv::cli
