// A settings file of any content, as zqv and the window's Open read it: the reader must
// refuse it with a message or accept it, never crash. A file it accepts that carries its
// read time, as every written file does, must survive being written and read again.
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz/Require.h"
#include "settingsfile/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto read =
        zqv::ReadSettingsFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto* error = std::get_if<zqv::SettingsFileError>(&read)) {
        Require(!error->message.empty(), "a refusal says why");
        return 0;
    }
    const zqv::SettingsRecord& record = std::get<zqv::SettingsRecord>(read);
    if (record.readAt.empty()) return 0;  // a hand-made file; the writer always gives the time
    const std::string written = zqv::WriteSettingsFile(record);
    const auto again = zqv::ReadSettingsFile(written);
    Require(std::holds_alternative<zqv::SettingsRecord>(again), "a written file is read back");
    Require(zqv::WriteSettingsFile(std::get<zqv::SettingsRecord>(again)) == written,
            "it reads back as what was written");
    return 0;
}
