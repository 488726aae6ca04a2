#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include "history/HistoryFile.h"

namespace zqv::testing {

// A record as apply makes one, of the flowmeter with this serial number.
inline HistoryRecord Sample(std::string serialNumber = "59-315620")
{
    HistoryRecord record = NewRecord("zqv", "apply");
    record.port = "COM1";
    record.device = "/dev/ttyUSB0";
    record.serialNumber = std::move(serialNumber);
    record.modelNumber = "5975";
    record.before = Settings{{"gas", "Oxygen"}, {"sample_rate", "250"}};
    record.sent = {{"gas", "Nitrogen"}, {"sample_rate", "100"}};
    record.commands = {"SSR0002", "SGN2", "SSR0100", "SAVE"};
    record.fields = {{"gas", "acknowledged"}, {"sample_rate", "refused: ERR05"}};
    record.saved = saved::kSaved;
    record.outcome = "refused fields";
    return record;
}

// A history in a temporary state folder of its own.
class HistoryFolder {
public:
    QString Path(const char* name = "state/ZQV/history.jsonl") const
    {
        return QDir(dir.path()).filePath(name);
    }
    static std::vector<std::string> Lines(const QString& path)
    {
        std::ifstream in(path.toStdString());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::string Bytes(const QString& path)
    {
        std::ifstream in(path.toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The serial numbers of the records a reader finds, oldest first.
    std::vector<std::string> Serials() const
    {
        std::vector<std::string> serials;
        for (const HistoryRecord& record : ReadHistory(Path()).records)
            serials.push_back(record.serialNumber);
        return serials;
    }

    QTemporaryDir dir;
};

}  // namespace zqv::testing
