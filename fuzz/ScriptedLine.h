#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zqv::fuzz {

// What the instrument says, for the CommPort of ScriptedCommPort.cpp that stands in for the
// serial device in the fuzz targets. The pieces arrive one after another: a read takes bytes
// from the current piece only, so a piece boundary is a point where a reply is cut; an empty
// piece is a read that finds nothing (a silent line). After the last piece the line is hung
// up and every read fails. Nothing waits: a silent read costs no time.
struct ScriptedLine {
    enum class OpenOutcome { Opens, Missing, SettingsRefused };

    std::vector<std::string> pieces;
    OpenOutcome open = OpenOutcome::Opens;
    int writesBeforeFailure = -1;  // -1: every write goes through

    // Filled by the port.
    std::vector<std::string> written;  // each write, whole
    int portsOpen = 0;                 // opened and not yet closed, probe's port included
    int reads = 0;
    std::function<void(std::string_view)> onWrite;  // runs before each write is taken

    void Reset();
    std::size_t next = 0;    // the current piece
    std::size_t offset = 0;  // bytes already taken from it
};

ScriptedLine& Line();

}  // namespace zqv::fuzz
