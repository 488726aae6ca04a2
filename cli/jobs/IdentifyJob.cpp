#include "cli/jobs/PortSession.h"
#include "cli/jobs/PortWork.h"

namespace zqv::cli {

// Who the flowmeter is: its identity fields, as text and JSON. Only they are asked.
void IdentifyPort(PortSession& session)
{
    session.Step(1, 1, "read");
    SettingsRecord record;
    const PortSession::ReadEnd end = session.ReadIdentity(record);
    if (end == PortSession::ReadEnd::Nothing) return;
    PortOutcome& outcome = session.outcome();
    outcome.text = "Serial number: " + record.Identity("serial_number") +
                   "\nModel number: " + record.Identity("model_number") +
                   "\nCalibration date: " + record.Identity("calibration_date") + "\n";
    for (const IdentityField& field : IdentityFields())
        outcome.json.insert(Q(std::string(field.key)), Q(record.Identity(std::string(field.key))));
    if (end == PortSession::ReadEnd::Complete) outcome.result = "identified";
}

}  // namespace zqv::cli
