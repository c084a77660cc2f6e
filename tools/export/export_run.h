#pragma once

#include <string>

#include "tools/export/options.h"

namespace zr::tools {

// Exit statuses, the same result codes the wizard hands a caller.
enum ExitStatus : int { kCreated = 0, kCancelled = 1, kFailed = 2 };

// Runs the headless export (or the data-set list) for the options and the
// password (UTF-8). Messages go through the installed message sink.
int RunExport(const ExportOptions& options, std::string password);

// Asks a run in progress to stop at the next step (a termination signal):
// the run then ends with kCancelled after disconnecting in order.
void RequestCancel() noexcept;

}  // namespace zr::tools
