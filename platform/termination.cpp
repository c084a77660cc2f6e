#include "platform/termination.h"

#include <signal.h>

#include <initializer_list>

namespace zr::platform {

void OnTerminationRequest(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &sa, nullptr);
}

}  // namespace zr::platform
