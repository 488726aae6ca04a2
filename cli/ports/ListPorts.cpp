/*
 * Prints the rows of PortTable, either as a JSON array with one object per port or as a text table
 * with aligned columns. Both forms keep an untried port apart from one that failed: null in JSON,
 * "untried" in the table. Device texts pass through TerminalText only on their way into the table.
 */
#include "cli/ports/ListPorts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>
#include <iterator>
#include <iostream>

#include "cli/ports/Ports.h"
#include "cli/output/Report.h"
#include "cli/output/TerminalText.h"

namespace zqv::cli {

int ListPorts(const Options& options)
{
    const std::vector<PortRow> rows = PortTable();
    if (options.json) {
        QJsonArray list;
        for (const PortRow& row : rows) {
            // What a network port's presence and open would be is unknown: it is not tried.
            const QJsonValue values[] = {
                QString::fromStdString(row.port),
                QString::fromStdString(row.device),
                QString::fromStdString(row.description),
                row.tried ? QJsonValue(row.present) : QJsonValue(QJsonValue::Null),
                row.tried ? QJsonValue(row.canOpen) : QJsonValue(QJsonValue::Null),
                QString::fromStdString(row.whyNot)};
            // Catches a missing or extra value, but not two swapped ones: keys and values pair by
            // position, so the order above must follow kPortRowJsonKeys.
            static_assert(std::size(values) == kPortRowJsonKeys.size());
            QJsonObject object;
            for (std::size_t key = 0; key < kPortRowJsonKeys.size(); ++key)
                object.insert(QLatin1StringView(kPortRowJsonKeys[key].data(),
                                                qsizetype(kPortRowJsonKeys[key].size())),
                              values[key]);
            list.append(object);
        }
        std::cout << JsonText(list);
        return Leave(ExitStatus::Done);
    }
    // The last column is often empty: no blanks after the others then.
    const auto line = [](const std::string& port, const std::string& device, const char* present,
                         const std::string& canOpen, const std::string& description) {
        char text[160];
        std::snprintf(text, sizeof text, "%-6s %-40s %-8s %-9s ", port.c_str(),
                      TerminalText(device).c_str(), present, canOpen.c_str());
        // The description is added outside the fixed buffer, so its length is not bound by it.
        std::string shown = text + TerminalText(description);
        // Erases from just after the last character that is not a blank; for a line of blanks
        // only, npos + 1 wraps to 0 and clears it.
        shown.erase(shown.find_last_not_of(' ') + 1);
        std::puts(shown.c_str());
    };
    line("PORT", "DEVICE", "PRESENT", "CAN OPEN", "DESCRIPTION");
    for (const PortRow& row : rows) {
        // PortTable gives no reason for an absent device, which shows as a bare "no"; a busy one
        // shows as "no: in use by another program".
        const std::string canOpen = !row.tried           ? "untried"
                                    : row.canOpen        ? "yes"
                                    : row.whyNot.empty() ? "no"
                                                         : "no: " + TerminalText(row.whyNot);
        const char* present = !row.tried ? "untried" : row.present ? "yes" : "no";
        line(row.port, row.device.empty() ? "-" : row.device, present, canOpen, row.description);
    }
    return Leave(ExitStatus::Done);
}

}  // namespace zqv::cli
