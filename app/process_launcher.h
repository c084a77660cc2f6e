#pragma once

#include <string>

namespace zr::app {

// Launches a registered process by name with parameter lines separated by
// "\r", adding "FormStyle=2" for a modal launch (mode 1) and "FormStyle=0"
// otherwise. Returns the process's result, or -1 when nothing ran: an empty
// name, a launch while the hour-glass already shows, or an unknown name.
int LaunchProcess(const std::string& name, int mode, const std::string& params);

}  // namespace zr::app
