/*
 * Answers command lines as a simulated flowmeter with three sets of settings: current, which
 * commands change and queries read, saved, and factory. Answer checks refusals first, then splits
 * the line and passes it to the query lookup or to the setting functions. These return the reply
 * line, OK or an error, and change settings only when it is OK. Replies stay lists of lines until
 * JoinReplyLines adds the line ends.
 */
#include "sim/Flowmeter.h"

#include <algorithm>
#include <array>
#include <optional>

#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"
#include "sim/CommandLine.h"

namespace zqv::sim {
namespace {

constexpr std::string_view kOk = "OK";

constexpr std::string_view Word(std::string_view wireText)
{
    return wireText.substr(0, wireText.find('\r'));
}

// The display scroll modes: one parameter alone, or three places ("x" fills an unused one)
// followed by the scroll rate.
constexpr std::array<std::string_view, 3> kSingleParameterModes = {"F", "T", "P"};
constexpr std::array<std::string_view, 10> kScrollingModes = {"FTx", "FTP", "TPx", "FPx", "FFT",
                                                              "FFP", "FTT", "FPP", "TTP", "TPP"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view text)
{
    return std::ranges::find(list, text) != list.end();
}

// Reads, checks the range and only then writes, so a rejected argument leaves field as it was.
// Leading zeros are accepted: "0250" gives 250. The limits are ints, so a value that passes fits
// the cast, and a number too big for long long arrives saturated and fails the range.
std::string_view SetNumber(int& field, std::string_view argument, int low, int high)
{
    const auto value = ParseIntegerArgument(argument);
    if (!value) return error::kMalformed;
    if (*value < low || *value > high) return error::kOutOfRange;
    field = static_cast<int>(*value);
    return kOk;
}

bool IsSingleDigit(std::string_view text)
{
    return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

// Scale 0 is accepted by every model and 1 by all but the 58 series. The argument is judged before
// the model, so "2" is out of range everywhere and "x" is malformed.
std::string_view SetUnitsScale(Flowmeter& meter, std::string_view argument)
{
    if (!IsSingleDigit(argument)) return error::kMalformed;
    if (argument == "0") {
        meter.current.unitsScale = 0;
        return kOk;
    }
    if (argument != "1") return error::kOutOfRange;
    if (meter.model() == Model::Series58) return error::kNotOnThisModel;
    meter.current.unitsScale = 1;
    return kOk;
}

std::string_view SetGas(Flowmeter& meter, std::string_view argument)
{
    if (argument == "0" || argument == "1" || argument == "2" || argument == "6" ||
        argument == "8") {
        meter.current.gas = std::string(argument);
        return kOk;
    }
    if (IsSingleDigit(argument)) return error::kOutOfRange;  // no gas has that code
    if (!argument.starts_with('M')) return error::kMalformed;
    // Tested before the percentage, so on another series even "Mxx" gets the wrong-model error.
    if (meter.model() != Model::Series58) return error::kNotOnThisModel;
    // A local takes the number so that gas changes only on success. Building the name anew from it
    // drops leading zeros: an accepted "M035" is stored as "M35".
    int percent = 0;
    const auto result = SetNumber(percent, argument.substr(1), kMinO2Percent, kMaxO2Percent);
    if (result == kOk) meter.current.gas = "M" + std::to_string(percent);
    return result;
}

std::string_view SetScrollMode(Flowmeter& meter, std::string_view argument)
{
    if (meter.model() != Model::Series597) return error::kNotOnThisModel;
    // A single parameter leaves scrollRate alone, so after "FTP4" the command argument "F" is read
    // back as "F4".
    if (Contains(kSingleParameterModes, argument)) {
        meter.current.scrollMode = std::string(argument);
        return kOk;
    }
    if (argument.size() < 3 || !Contains(kScrollingModes, argument.substr(0, 3)))
        return error::kMalformed;
    // The argument has at least three characters here, so substr(3) cannot throw. "FTP" alone
    // leaves an empty rate, which is malformed, and "FTP0" is out of range.
    int scrollRate = 0;
    const auto result = SetNumber(scrollRate, argument.substr(3), 1, 9);
    if (result == kOk) {
        meter.current.scrollMode = std::string(argument.substr(0, 3));
        meter.current.scrollRate = scrollRate;
    }
    return result;
}

std::string_view ApplySetting(Flowmeter& meter, std::string_view word, std::string_view argument)
{
    // A reference, not a copy: a save copies the settings in force, and a default overwrites them
    // but leaves saved untouched until the next save.
    Settings& now = meter.current;
    if (word == "SSR") return SetNumber(now.sampleRate, argument, 1, 1000);
    if (word == "SUR") return SetNumber(now.displayUpdateRate, argument, 50, 5000);
    if (word == "SAS") return SetNumber(now.analogSpan, argument, 1, meter.fullScale());
    if (word == "SAZ") return SetNumber(now.analogZero, argument, -100, 100);
    if (word == "SDU") return SetUnitsScale(meter, argument);
    if (word == "SG") return SetGas(meter, argument);
    if (word == "SDM") return SetScrollMode(meter, argument);

    // The rest take no argument.
    if (!argument.empty()) return error::kMalformed;
    if (word == Word(command::kStandardBasis))
        now.unitsBasis = 'S';
    else if (word == Word(command::kVolumetricBasis))
        now.unitsBasis = 'V';
    else if (word == Word(command::kSave))
        meter.saved = now;
    else if (word == Word(command::kDefault))
        now = meter.factory;
    else
        return error::kUnknownCommand;
    return kOk;
}

// The value line of a query; nothing when this model does not answer it.
std::optional<std::string> QueryValue(const Flowmeter& meter, std::string_view word)
{
    // Queries read current, so a change shows at once, saved or not.
    const Settings& now = meter.current;
    if (word == Word(query::kSampleRate)) return std::to_string(now.sampleRate);
    if (word == Word(query::kSerialNumber)) return meter.identity.serialNumber;
    if (word == Word(query::kModelNumber)) return meter.identity.modelNumber;
    if (word == Word(query::kCalDate)) return meter.identity.calDate;
    if (word == Word(query::kDisplayUpdateRate)) return std::to_string(now.displayUpdateRate);
    if (word == Word(query::kAnalogSpan)) return std::to_string(now.analogSpan);
    if (word == Word(query::kAnalogZero)) return std::to_string(now.analogZero);
    if (word == Word(query::kUnitsBasis)) return std::string(1, now.unitsBasis);
    if (word == Word(query::kUnitsScale)) {
        // The 58 series gives no value here, although SetUnitsScale takes 0 from it.
        if (meter.model() == Model::Series58) return std::nullopt;
        return std::to_string(now.unitsScale);
    }
    if (word == Word(query::kGas)) return now.gas;
    if (word == Word(query::kScrollMode)) {
        if (meter.model() != Model::Series597) return std::nullopt;
        // Single-parameter modes carry the rate too: "F1".
        return now.scrollMode + std::to_string(now.scrollRate);
    }
    return std::nullopt;
}

}  // namespace

Flowmeter::Flowmeter(Model model) : m_model(model)
{
    factory.analogSpan = fullScale();
    factory.analogZero = 0;
    switch (model) {
    case Model::Series58:
        identity = {"58-104233", "5826", "12/03/2025"};
        factory.sampleRate = 250;
        factory.displayUpdateRate = 500;
        factory.unitsBasis = 'S';
        factory.unitsScale = 0;
        factory.gas = "M35";
        break;
    case Model::Series59:
        identity = {"59-208714", "5910", "04/11/2024"};
        factory.sampleRate = 100;
        factory.displayUpdateRate = 250;
        factory.unitsBasis = 'S';
        factory.unitsScale = 1;
        factory.gas = "0";
        break;
    case Model::Series597:
        identity = {"59-315620", "5975", "27/06/2025"};
        factory.sampleRate = 250;
        factory.displayUpdateRate = 500;
        factory.unitsBasis = 'V';
        factory.unitsScale = 0;
        factory.gas = "1";
        factory.scrollMode = "FTP";
        factory.scrollRate = 4;
        break;
    }
    // Must come after the switch, so that the meter starts with both sets equal to the complete
    // factory settings.
    current = factory;
    saved = factory;
}

int Flowmeter::fullScale() const
{
    return 200;  // L/min, every model here
}

std::vector<std::string> Flowmeter::Answer(std::string_view line)
{
    if (line.empty()) return {};
    // Refusals come before the other checks, so a covered line gets refusalLine even when its
    // argument is malformed or the model lacks the command: with the entry "SG", "SGxyz" is
    // refused. A line with an unknown word cannot be covered and falls through.
    const bool refusedOnDemand = std::ranges::any_of(
        refused, [line](const std::string& entry) { return RefusalCovers(entry, line); });
    if (refusedOnDemand) return {refusalLine};

    const auto command = SplitCommandLine(line);
    if (!command) return {std::string(error::kUnknownCommand)};
    if (IsQueryWord(command->word)) {
        if (!command->argument.empty()) return {std::string(error::kMalformed)};
        auto value = QueryValue(*this, command->word);
        if (!value) return {std::string(error::kNotOnThisModel)};
        return {std::string(kOk), std::move(*value)};
    }
    return {std::string(ApplySetting(*this, command->word, command->argument))};
}

std::string Flowmeter::Handle(std::string_view line)
{
    return JoinReplyLines(Answer(line));
}

std::vector<std::string> Flowmeter::ProbeLines(bool twelveBytes) const
{
    // The empty line comes out as a bare line end. With two-byte line ends each answer is 2 + 4 =
    // 6 bytes, so the two "?" of a probe bring 12.
    if (twelveBytes) return {"", std::string(kOk)};
    return {std::string(kOk)};
}

std::string Flowmeter::ProbeAnswer(bool twelveBytes) const
{
    return JoinReplyLines(ProbeLines(twelveBytes));
}

// The line end follows every line, the last included. No lines give no bytes, so Handle answers an
// empty command line with an empty string.
std::string JoinReplyLines(const std::vector<std::string>& lines, std::string_view lineEnd)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += lineEnd;
    }
    return bytes;
}

}  // namespace zqv::sim
