#pragma once

#include <set>
#include <string>
#include <string_view>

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

class Flowmeter {
public:
    explicit Flowmeter(Model model);

    // One complete command line, without its carriage return; gives the reply bytes
    // ("OK\r\n" then a value line for queries, an "ERR.." line for refusals).
    std::string Handle(std::string_view line);

    // The answer to one "?" line of the presence probe.
    std::string ProbeAnswer(bool twelveBytes) const;

    Model model() const { return m_model; }
    int fullScale() const;
    Settings current, saved, factory;
    Identity identity;
    std::set<std::string> refused;  // mnemonics (e.g. "SDU1", "SG", "RDU") answered with ERR

private:
    Model m_model;
};

}  // namespace zqv::sim
