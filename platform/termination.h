#pragma once

namespace zr::platform {

// Routes the requests to end the process (SIGTERM, SIGINT, SIGHUP) to
// handler, with interrupted system calls restarted. The handler runs as a
// signal handler: it may only do what is safe there (set a flag, write to a
// pipe).
void OnTerminationRequest(void (*handler)(int));

}  // namespace zr::platform
