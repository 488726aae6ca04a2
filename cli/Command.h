#pragma once

namespace zqv::cli {

// The subcommands; Options.cpp's table names them.
enum class Command { Ports, Read, Diff, Apply, Default, Identify, Check, History, Undo, Record };

}  // namespace zqv::cli
