#include "setup/TemporarySampleRate.h"

#include "protocol/FormNumber.h"
#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"

namespace zqv {

TemporarySampleRate::TemporarySampleRate(OperationLine& line, CommPort& port)
    : m_line(line), m_port(port)
{
    if (m_line.Query(m_port, query::kSampleRate, m_reply) == QueryResult::Answered)
        m_rateFound = ReadFormNumber(m_reply);
}

void TemporarySampleRate::SetFast()
{
    if (m_rateFound == 0) return;
    // Only a refusal, or a cancel that kept the command back, says the rate stayed as it was.
    m_fastMayBeSet = MayHaveTakenEffect(m_line.Send(m_port, command::kSampleRate2ms));
}

void TemporarySampleRate::PutBack()
{
    if (m_rateFound == 0) return;
    // A lost or garbled answer must not leave the instrument at 2 ms while the line still
    // works: one more try. Sending the same rate twice does no harm.
    const std::string command = SampleRateCommand(m_rateFound);
    for (int tries = 0; tries < 2 && !m_line.cancelled(); ++tries) {
        if (m_line.Send(m_port, command) == CommandResult::Acknowledged) {
            m_fastMayBeSet = false;
            return;
        }
    }
    if (m_line.cancelled() && m_fastMayBeSet &&
        m_line.SendAfterCancel(m_port, command) == CommandResult::Acknowledged)
        m_fastMayBeSet = false;
}

}  // namespace zqv
