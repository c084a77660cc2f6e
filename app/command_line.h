#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zr::app {

// The caller hand-off given as the one command-line argument
// "window,message,parameter,text".
struct CallerHandOff {
    long long Window = 0;
    long long Message = 0;
    long long Param = 0;     // also the export's function identifier
    std::string Text;        // the intermediate file
};

enum class CommandLineKind { None, Caller, Invalid };

struct CommandLine {
    CommandLineKind Kind = CommandLineKind::None;
    CallerHandOff HandOff;
};

// Parses the program's arguments (without the program name). More than one
// argument, fewer than four parts, or a window, message or parameter that is
// not a decimal number is Invalid. The text is the fourth part as given; a
// comma inside it cuts it.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace zr::app
