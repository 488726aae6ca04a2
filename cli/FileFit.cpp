/*
 * Decides whether a settings file suits a given flowmeter, and returns the first reason against it
 * as text, or an empty string when it finds none. The series is compared first, then
 * MismatchWithFlowmeter is asked, and last comes a gas that only one series accepts.
 */
#include "cli/FileFit.h"

#include "protocol/Vocabulary.h"

namespace zqv::cli {
namespace {

constexpr std::size_t kSeriesDigits = 2;  // 58 or 59

std::string ModelNumber(const SettingsRecord& record)
{
    const auto it = record.flowmeter.find("model_number");
    return it == record.flowmeter.end() ? std::string() : it->second;
}

std::string Series(const std::string& modelNumber)
{
    // 5863 gives 58xx; a model number of fewer than two characters gives an empty series.
    return modelNumber.size() < kSeriesDigits ? std::string()
                                              : modelNumber.substr(0, kSeriesDigits) + "xx";
}

}  // namespace

std::string FileMismatch(const SettingsRecord& file, const SettingsRecord& flowmeter,
                         bool hasScrollModes, bool offersCm3Units)
{
    const std::string model = ModelNumber(flowmeter);
    const std::string fileSeries = Series(ModelNumber(file));
    // A file without a model number skips this test, but one that names a series is refused when
    // the flowmeter's own model number is unknown.
    if (!fileSeries.empty() && fileSeries != Series(model))
        return "it was read from a " + fileSeries + " flowmeter (model " + ModelNumber(file) +
               "), and this one is a " + model;
    if (std::string mismatch = MismatchWithFlowmeter(file, hasScrollModes, offersCm3Units);
        !mismatch.empty())
        return mismatch;
    const auto gas = file.settings.find(key::kGas);
    if (gas != file.settings.end() && gas->second == kAirOxygenMixture && Series(model) != "58xx")
        return "gas: \"" + gas->second + "\" is for 58xx flowmeters only, and this one is a " +
               model;
    return {};
}

}  // namespace zqv::cli
