/*
 * Compares a settings file with a flowmeter and words the first mismatch it finds; an empty string
 * means none was found. The series comes first, then what MismatchWithFlowmeter finds, then the
 * gas.
 */
#include "settingsfile/FileFit.h"

#include "protocol/Vocabulary.h"

namespace zqv {
namespace {

constexpr std::size_t kSeriesDigits = 2;  // 58 or 59

std::string Series(const std::string& modelNumber)
{
    return modelNumber.size() < kSeriesDigits ? std::string()
                                              : modelNumber.substr(0, kSeriesDigits) + "xx";
}

}  // namespace

std::string FileMismatch(const SettingsRecord& file, const SettingsRecord& flowmeter,
                         bool hasScrollModes, bool offersCm3Units)
{
    const std::string model = flowmeter.Identity("model_number");
    const std::string series = Series(model);
    const std::string fileModel = file.Identity("model_number");
    const std::string fileSeries = Series(fileModel);
    // A file whose model number is under two characters skips this check, while a flowmeter with
    // such a number fails it against any file that has a series.
    if (!fileSeries.empty() && fileSeries != series)
        return "it was read from a " + fileSeries + " flowmeter (model " + fileModel +
               "), and this one is a " + model;
    if (std::string mismatch = MismatchWithFlowmeter(file, hasScrollModes, offersCm3Units);
        !mismatch.empty())
        return mismatch;
    const auto gas = file.settings.find(key::kGas);
    if (gas != file.settings.end() && gas->second == kAirOxygenMixture && series != "58xx")
        return "gas: \"" + gas->second + "\" is for 58xx flowmeters only, and this one is a " +
               model;
    return {};
}

}  // namespace zqv
