#pragma once

#include <string>
#include <vector>

namespace zr::app {

// The wizard's entry sequence: refuses to start beside the accounting
// application, its tools or a running wizard, holds the wizard's own lock,
// creates and initialises the main window and runs it. Returns the process
// exit status: 0 after a normal run, 1 when the start was refused, 2 when
// creation or initialisation failed. Needs a QApplication.
int RunEntry(const std::vector<std::string>& args);

}  // namespace zr::app
