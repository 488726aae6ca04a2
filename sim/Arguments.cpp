/*
 * Turns the simulator's command line into a settings structure, or into one error text at the
 * first argument it can't accept. A single loop walks the arguments, splits off a value joined
 * with "=", and picks a branch by the option's name. Small lambdas made afresh for each argument
 * fetch its value, set a switch or build the failure. The usage text is separate, fixed wording
 * that the parser doesn't consult.
 */
#include "sim/Arguments.h"

#include <charconv>

namespace zqv::sim {
namespace {

// Accepts a whole decimal number from 0 up to the largest int, and gives nothing for anything
// else.
std::optional<int> ParseCount(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that doesn't fit, so "12x" parses as 12 with end
    // short of the text's end, and that comparison rejects it. "-1" parses cleanly and is caught
    // by the sign test; a number too large for int sets error.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// The match is exact, so "058" or "597x" names no model.
std::optional<Model> ParseModel(const std::string& text)
{
    if (text == "58") return Model::Series58;
    if (text == "59") return Model::Series59;
    if (text == "597") return Model::Series597;
    return std::nullopt;
}

}  // namespace

ParsedArguments ParseProgramArguments(const std::vector<std::string>& args)
{
    ProgramArguments result;
    // Set before the loop, so that only --probe12 can turn it on.
    result.options.twelveByteProbeAnswer = false;
    Faults& faults = result.options.faults;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only names with two dashes are split, and at the first "=", so "--link=/tmp/a=b" gives
        // the path "/tmp/a=b". The copy in name is cut while args[i] stays whole.
        if (const auto equals = name.find('=');
            name.starts_with("--") && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        // The value of an option that takes one; nothing (and an error) when it is missing.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            // Advancing i here consumes the value, so the loop doesn't read it again as an option.
            // It is taken as it stands, even when it begins with "--".
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        // Returns false when a value was joined on, as in "--pace=1". The target is set by then,
        // but the caller fails and the whole result is dropped.
        auto flag = [&](bool& target) {
            target = true;
            return !inlineValue;
        };
        // The empty optional means that nothing parsed so far reaches the caller.
        auto fail = [](std::string text) { return ParsedArguments{std::nullopt, std::move(text)}; };

        if (name == "--help" || name == "-h") {
            result.help = true;
        } else if (name == "--model") {
            const auto text = value();
            const auto model = text ? ParseModel(*text) : std::nullopt;
            if (!model) return fail("--model takes 58, 59 or 597");
            result.options.model = *model;
        } else if (name == "--link") {
            const auto text = value();
            if (!text || text->empty()) return fail("--link needs a path");
            result.linkPath = *text;
        } else if (name == "--serial-number" || name == "--model-number" ||
                   name == "--calibration-date") {
            // Any bytes but the line ends, which would split the reply: tests plant odd ones.
            const auto text = value();
            // An empty text passes: "--serial-number=" stores an empty string, which differs from
            // the option not being given at all.
            if (!text || text->find_first_of("\r\n") != std::string::npos)
                return fail(name + " needs a text without line ends");
            (name == "--serial-number"  ? result.serialNumber
             : name == "--model-number" ? result.modelNumber
                                        : result.calibrationDate) = *text;
        } else if (name == "--refuse") {
            const auto text = value();
            if (!text || text->empty()) return fail("--refuse needs a command word, e.g. SDU1");
            // Repeats add up here, whereas a repeated --model or --link keeps the last value.
            result.refused.push_back(*text);
        } else if (name == "--silent-after" || name == "--hang-up-after" || name == "--delay") {
            const auto text = value();
            const auto count = text ? ParseCount(*text) : std::nullopt;
            if (!count) return fail(name + " needs a number, 0 or more");
            if (name == "--silent-after")
                faults.silentAfterCommands = *count;
            else if (name == "--hang-up-after")
                faults.hangUpAfterCommands = *count;
            else
                faults.replyDelayMs = *count;
        } else if (name == "--probe12" || name == "--pace" || name == "--lf-first" ||
                   name == "--value-first" || name == "--split" || name == "--noise" ||
                   name == "--transcript" || name == "--controlling-terminal") {
            // The last arm has no test of its own and stands for --controlling-terminal. A new
            // switch needs its name in the condition above and an arm here, or it would set
            // controllingTerminal.
            bool& target = name == "--probe12"       ? result.options.twelveByteProbeAnswer
                           : name == "--pace"        ? result.options.paceAtLineSpeed
                           : name == "--lf-first"    ? faults.lineFeedFirst
                           : name == "--value-first" ? faults.valueBeforeOk
                           : name == "--split"       ? faults.splitReplies
                           : name == "--noise"       ? faults.noise
                           : name == "--transcript"  ? result.printTranscript
                                                     : result.controllingTerminal;
            if (!flag(target)) return fail(name + " takes no value");
        } else {
            // Shows the argument as typed, including any "=value" part that was cut from name.
            return fail("unknown option: " + args[i]);
        }
    }
    // Success is the filled optional with an empty error text.
    return {std::move(result), {}};
}

std::string UsageText()
{
    // A raw string, so the \r and \n in it print as written, and a closing parenthesis directly
    // followed by a double quote would end it early. Options and model numbers are repeated here
    // by hand and must be kept in step with the parser.
    return R"(Usage: zqvsim [OPTION]...
A simulated flowmeter on a pseudo-terminal. Prints the device path, then answers commands
at 38400 baud until stopped with Ctrl+C (SIGINT) or SIGTERM.

  --model 58|59|597    the series: 58xx (air/oxygen mixtures), 59xx (cm3/min),
                       597x (cm3/min and display scroll modes); default 597
  --link PATH          keep a symbolic link to the device at PATH while running
  --serial-number TEXT, --model-number TEXT, --calibration-date TEXT
                       the identity the flowmeter gives instead of its model's own, so
                       that several simulators can tell themselves apart
  --probe12            answer the presence probe "?\r?\r" with exactly 12 bytes, so the
                       program need not wait out its read; by default the probe gets the
                       short answer of a real instrument ("OK\r\n" for each "?")
  --pace               send and take bytes no faster than 38400 baud (10 bits a byte)
  --transcript         print every command line received to standard error
  --controlling-terminal
                       make the pseudo-terminal this program's controlling terminal (in a
                       session of its own), so that no program that opens the device, such
                       as Wine's server, takes it and gets a hang-up signal
                       when the simulator stops

Faults:
  --silent-after N     answer N command lines (probe lines not counted), then nothing
  --hang-up-after N    answer N command lines, then close the line
  --lf-first           end reply lines with line feed, then carriage return
  --value-first        answer queries with the value line before "OK"
  --delay MS           wait MS milliseconds before each reply
  --split              send replies a byte at a time with small gaps
  --noise              put a stray "#" in front of every reply line
  --refuse WORD        answer ERR05 to every command line that WORD covers (repeatable):
                       "SG" covers every gas command, "SDU1" only SDU1, "RU" RU but not RUR
  --help               print this help and exit

Refusals are ERR lines: ERR01 unknown command, ERR02 malformed argument, ERR03 out of
range, ERR04 not on this model, ERR05 refused on demand.
Exit status: 0 when stopped by a signal, 1 when the line cannot be set up, 2 for bad options.
)";
}

}  // namespace zqv::sim
