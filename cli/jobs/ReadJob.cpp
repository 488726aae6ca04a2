#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"
#include "settingsfile/SettingsFile.h"

namespace zqv::cli {

// The flowmeter's settings file, or as much of it as was read.
void ReadPort(PortSession& session)
{
    session.Step(1, 1, "read");
    SettingsRecord record;
    const PortSession::ReadEnd end = session.ReadFlowmeter(record);
    if (end == PortSession::ReadEnd::Nothing) return;
    if (record.settings.empty()) return;  // no settings file is better than an empty one
    session.outcome().missedFields = end == PortSession::ReadEnd::Partial;
    session.outcome().text = WriteSettingsFile(record);
    if (end == PortSession::ReadEnd::Complete) session.outcome().result = "read";
}

}  // namespace zqv::cli
