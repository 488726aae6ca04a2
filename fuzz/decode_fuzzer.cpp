// Reply texts and form texts of any bytes: the decoders give a list item or the empty text,
// the form-number reader agrees with the C library's reading, and every command built from a
// form text is a well-formed command line.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/FormNumber.h"
#include "protocol/Queries.h"
#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "protocol/VocabularyCodes.h"
#include "fuzz/Require.h"

namespace {

using namespace zqv;

template <std::size_t N>
bool IsItemOrEmpty(const std::string& text, const std::array<std::string_view, N>& items)
{
    return text.empty() || std::find(items.begin(), items.end(), text) != items.end();
}

// A command line: at most 63 characters, printable ASCII ended by one carriage return.
bool IsCommandLine(const std::string& command)
{
    if (command.empty() || command.size() > 63 || command.back() != '\r') return false;
    return std::all_of(command.begin(), command.end() - 1,
                       [](char c) { return c > ' ' && c < 127; });
}

// The C library's strtol reads the same leading number (C locale white space, one sign,
// decimal digits); only its range differs, so clamp it to int.
int ReferenceNumber(const std::string& text)
{
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void CheckFormNumber(const std::string& text)
{
    const std::optional<int> leading = LeadingNumber(text);
    Require(ReadFormNumber(text) == leading.value_or(0), "ReadFormNumber is LeadingNumber or 0");
    // strtoll stops at the first zero byte; LeadingNumber stops there too, as it is no digit.
    Require(ReadFormNumber(text) == ReferenceNumber(text), "form number agrees with strtoll");
    if (leading) Require(LeadingNumber(std::to_string(*leading)) == leading, "number round trip");
}

void CheckDecoders(const std::string& a, const std::string& b)
{
    Require(IsItemOrEmpty(DecodeFlowUnits(a, b), kFlowUnitsNames), "units decode to an item");

    const DecodedGas gas = DecodeGas(a);
    Require(IsItemOrEmpty(gas.gas, kGasNames), "gas decodes to an item");
    Require(gas.o2Percent.size() <= 2, "O2 percentage is at most two characters");
    Require(gas.o2Percent.empty() || gas.gas == kAirOxygenMixture, "O2 only for the mixture");

    const DecodedScrollMode scroll = DecodeScrollMode(a);
    Require(IsItemOrEmpty(scroll.mode, kScrollModeNames), "scroll mode decodes to an item");
    Require(scroll.rate.size() <= 1, "scroll rate is one character");
    Require(scroll.rate.empty() || scroll.rateApplies, "a rate only where one applies");
    Require(!scroll.rateApplies || !IsSingleParameterMode(scroll.mode), "rate and mode agree");
    HasScrollModes(a);

    // What a read decodes, a send encodes again: the same list item comes back.
    if (!gas.gas.empty()) {
        const int o2 = std::clamp(ReadFormNumber(gas.o2Percent), kMinO2Percent, kMaxO2Percent);
        const std::optional<std::string> command = GasCommandFor(gas.gas, o2);
        Require(command && IsCommandLine(*command), "gas command is a command line");
    }
    if (!scroll.mode.empty()) {
        const std::string command =
            ScrollModeCommandFor(scroll.mode, std::clamp(ReadFormNumber(scroll.rate), 1, 9));
        Require(IsCommandLine(command), "scroll-mode command is a command line");
        Require(DecodeScrollMode(command.substr(3)).mode == scroll.mode,
                "scroll mode survives a send and a read");
    }
}

void CheckNumberCommands(const std::string& text)
{
    const int value = ReadFormNumber(text);
    for (auto build :
         {SampleRateCommand, DisplayUpdateRateCommand, AnalogSpanCommand, AnalogZeroCommand}) {
        const std::string command = build(value);
        Require(IsCommandLine(command), "number command is a command line");
        Require(ReadFormNumber(command.substr(3)) == value, "the number sent is the number read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString(64);
    const std::string second = input.ConsumeRemainingBytesAsString();
    CheckFormNumber(first);
    CheckFormNumber(second);
    CheckDecoders(first, second);
    CheckNumberCommands(first);
    return 0;
}
