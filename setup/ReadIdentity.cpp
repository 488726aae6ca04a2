#include <string>
#include <string_view>

#include "protocol/Queries.h"
#include "setup/FormMessages.h"
#include "setup/OperationFrame.h"
#include "setup/SetupForm.h"

namespace zqv {
namespace {

// The probe and the three identity queries.
constexpr int kIdentitySteps = 4;

struct IdentityQuery {
    std::string_view command;
    std::string FormTexts::*field;
    std::string_view caption;
};
constexpr IdentityQuery kIdentityQueries[] = {
    {query::kSerialNumber, &FormTexts::m_serialNumber, text::kSerialNumberCaption},
    {query::kModelNumber, &FormTexts::m_modelNumber, text::kModelNumberCaption},
    {query::kCalDate, &FormTexts::m_calDate, text::kCalDateCaption},
};

}  // namespace

void SetupForm::ReadIdentity()
{
    if (m_busy) return;
    FlagScope busy(m_busy);
    m_report = {};
    ProgressScope progress(m_line, Activity::Reading, kIdentitySteps);
    WithFlowmeter([this] {
        // A failed query leaves its field with the caption alone, as a Read's does; a cancel
        // ends the queries, and the fields not reached keep what they held.
        for (const IdentityQuery& query : kIdentityQueries) {
            std::string reply;
            if (m_line.Query(m_port, query.command, reply) == QueryResult::Cancelled) break;
            this->*query.field = std::string(query.caption) + '\r' + reply;
        }
        NoteLine();
        ShowForm();
    });
}

}  // namespace zqv
