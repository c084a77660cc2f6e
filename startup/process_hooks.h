#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zr::startup {

// A process that the program can launch by name: a dialog of the product
// family, given its parameters as "key=value" lines.
class ISyoriKidou {
public:
    virtual ~ISyoriKidou() = default;
    // Modal: shows the dialog modally and returns its result; otherwise
    // shows it and returns 1.
    virtual int Execute(bool modal) = 0;
    virtual void SetParams(const std::vector<std::string>& lines) = 0;
};

using ProcessFactory = std::function<std::unique_ptr<ISyoriKidou>()>;

// The process registry: names mapped to the dialogs that implement them.
void RegisterProcess(const std::string& name, ProcessFactory factory);
// Not called by the programs; kept to withdraw a process (tests withdraw their own).
void UnregisterProcess(const std::string& name);
// A new instance of the named process; nullptr for an unknown name.
std::unique_ptr<ISyoriKidou> CreateProcess(const std::string& name);

// The three slots through which shared dialogs reach services of the hosting
// program. The main window fills them when it is created and empties them
// when it is destroyed.
struct ProcessHooks {
    // Answers requests such as how many other processes are open; 0 means none.
    std::function<int(int request)> HostQuery;
    // Launches a registered process with parameter lines separated by "\r";
    // mode 1 is modal. -1 when nothing ran.
    std::function<int(const std::string& name, int mode, const std::string& params)> Launcher;
    // Verifies a data set's database: host, data folder, whether to keep
    // quiet about damage. True when it passed.
    std::function<bool(const std::string& host, const std::string& folder, bool silent)> DataVerifier;
};

ProcessHooks& Hooks();

}  // namespace zr::startup
