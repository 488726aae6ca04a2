#pragma once

#include <string>

#include "cli/Options.h"

namespace zqv::cli {

// zqv --help: the commands and the exit statuses, from their tables.
std::string GeneralHelp();
// zqv help COMMAND, zqv COMMAND --help.
std::string CommandHelp(const Subcommand& command);
// zqv help help.
std::string HelpOnHelp();

}  // namespace zqv::cli
