#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

// A process of this computer as a mark left in a shared file names it: its
// id and its start time (clock ticks after the boot, as /proc tells it), so
// that a later process that was given the same id is not taken for it.
struct TProcessStamp {
    std::int64_t Pid = 0;
    std::uint64_t Start = 0;
};

// This process.
TProcessStamp OwnProcess();

// Whether the process is known to have ended: no process has its id any
// more, or the one that has it started at another time (a reboot, or the id
// given again). A process that runs, also another user's, or one that cannot
// be told, has not ended.
bool ProcessEnded(const TProcessStamp& process);

// How a child process ended.
struct TChildOutcome {
    bool Started = false;   // false: it could not be started (Error says why)
    bool Exited = false;    // ended by exit with Code
    int Code = -1;
    int Signal = 0;         // ended by this signal (a crash, or killed)
    bool Stopped = false;   // killed because stop asked for it
    std::string Output;     // its standard output
    std::string Error;      // UTF-8
};

// Runs the program as a child process with the arguments, writes input to
// its standard input and closes it, and collects its standard output until
// it ends; its standard error is this process's. The child starts with no
// blocked signals and their default handling, whatever this process has
// set. stop, when given, is asked every few tens of milliseconds; when it
// answers true the child is killed. Whatever happens to the child (a crash
// included) only ends the child.
TChildOutcome RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                       std::string_view input, const std::function<bool()>& stop = {});

}  // namespace zr::platform
