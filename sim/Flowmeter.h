#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zqv::sim {

// The simulated instrument, without any I/O: commands in, reply bytes out.
enum class Model {
    Series58,   // air/oxygen mixtures; no RDU, no cm3/min, no scroll modes
    Series59,   // cm3/min units; no scroll modes
    Series597,  // cm3/min units and display scroll modes
};

// One flowmeter configuration, as the instrument holds it (wire codes, not form texts).
struct Settings {
    int sampleRate = 0;         // ms, 1-1000
    int displayUpdateRate = 0;  // ms, 50-5000
    int analogSpan = 0;         // L/min, 1-full scale
    int analogZero = 0;         // mV, -100-100
    char unitsBasis = 'S';      // 'S' standard, 'V' volumetric
    int unitsScale = 0;         // 0 L/min, 1 cm3/min
    std::string gas = "0";      // "0","1","2","6","8" or "M<percent>"
    std::string scrollMode;     // "F", "FTP", "FTx", ... as last set; "" when the model has none
    int scrollRate = 1;         // 1-9
    bool operator==(const Settings&) const = default;
};

struct Identity {
    std::string serialNumber;
    std::string modelNumber;
    std::string calDate;
};

// The instrument's refusals, one reply line each.
namespace error {
inline constexpr std::string_view kUnknownCommand = "ERR01";  // no such command word
inline constexpr std::string_view kMalformed = "ERR02";   // argument missing, extra or not digits
inline constexpr std::string_view kOutOfRange = "ERR03";  // value or code outside its range
inline constexpr std::string_view kNotOnThisModel = "ERR04";  // e.g. RDU on a 58xx
inline constexpr std::string_view kRefused = "ERR05";  // refused on demand (Flowmeter::refused)
}  // namespace error

class Flowmeter {
public:
    explicit Flowmeter(Model model);

    // One complete command line, without its carriage return; gives the reply bytes
    // ("OK\r\n" then a value line for queries, an "ERR.." line for refusals).
    std::string Handle(std::string_view line);

    // The same reply as lines without their line ends: {"OK", value} for a query, {"OK"}
    // for an accepted setting, {"ERR.."} for a refusal, nothing for an empty line. The
    // pseudo-terminal needs the lines to end, reorder or garble them on demand.
    std::vector<std::string> Answer(std::string_view line);

    // The answer to one "?" line of the presence probe. A real instrument answers "OK\r\n"
    // (so the two lines of the probe give 8 bytes and the program waits out its read); the
    // twelve-byte answer is an empty line then "OK", "\r\nOK\r\n", so that the two lines give
    // exactly 12 bytes ending in "OK\r\n".
    std::string ProbeAnswer(bool twelveBytes) const;
    std::vector<std::string> ProbeLines(bool twelveBytes) const;

    Model model() const { return m_model; }
    int fullScale() const;
    Settings current, saved, factory;
    Identity identity;
    // Command lines answered with `refusalLine` whatever their argument. An entry covers
    // a line when the line begins with it and it begins with the line's command word: "SG"
    // refuses every gas command (SGM35 included), "SDU1" refuses SDU1 but not SDU0, "RU"
    // refuses RU but not RUR.
    std::set<std::string> refused;
    // What those refusals say: error::kRefused, or any text an instrument could send after "ERR".
    std::string refusalLine{error::kRefused};

private:
    Model m_model;
};

// Reply lines joined into bytes, each ended by `lineEnd`.
std::string JoinReplyLines(const std::vector<std::string>& lines,
                           std::string_view lineEnd = "\r\n");

}  // namespace zqv::sim
