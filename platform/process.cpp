#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/system_errors.h"

extern char** environ;

namespace zr::platform {

namespace {

// The start time of a process (field 22 of /proc/PID/stat); 0 when there is
// no such process or it cannot be read. The command name (field 2) stands in
// parentheses and may itself hold blanks and parentheses, so the fields are
// counted from its last closing parenthesis.
std::uint64_t StartTimeOf(std::int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Fields 3 to 21 come before the start time.
    for (int i = 3; i <= 21; ++i)
        if (!(fields >> field)) return 0;
    std::uint64_t start = 0;
    return fields >> start ? start : 0;
}

// Writes everything to the pipe; a child that ended without reading gives
// EPIPE here instead of ending this process with SIGPIPE.
void WriteAll(int fd, std::string_view bytes) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool broken = false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = errno == EPIPE;
            break;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    if (broken && !sigismember(&previous, SIGPIPE)) {
        // The signal the failed write raised for this thread is taken away
        // before the mask is restored.
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

TProcessStamp OwnProcess() {
    const std::int64_t pid = ::getpid();
    return {pid, StartTimeOf(pid)};
}

bool ProcessEnded(const TProcessStamp& process) {
    if (process.Pid <= 0 || process.Pid > INT32_MAX) return false;
    if (::kill(pid_t(process.Pid), 0) != 0 && errno == ESRCH) return true;
    // The id is taken: by the same process, unless it started at another time.
    const std::uint64_t start = StartTimeOf(process.Pid);
    return process.Start != 0 && start != 0 && start != process.Start;
}

TChildOutcome RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                       std::string_view input, const std::function<bool()>& stop) {
    TChildOutcome outcome;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        outcome.Error = SystemErrorText(errno);
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) ::close(fd);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = program.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        outcome.Error = SystemErrorText(spawned);
        return outcome;
    }
    outcome.Started = true;
    WriteAll(in[1], input);
    ::close(in[1]);

    int status = 0;
    bool reaped = false, outputOpen = true;
    while (!reaped) {
        if (stop && !outcome.Stopped && stop()) {
            ::kill(pid, SIGKILL);
            outcome.Stopped = true;
        }
        // Once the child is killed its output no longer counts, and a
        // process it started may hold the pipe open.
        if (outputOpen && !outcome.Stopped) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buf[4096];
                const ssize_t n = ::read(out[0], buf, sizeof buf);
                if (n > 0) outcome.Output.append(buf, std::size_t(n));
                else if (n == 0 || errno != EINTR) outputOpen = false;
            }
            continue;
        }
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            reaped = r == pid;
            break;
        }
        ::usleep(50000);
    }
    ::close(out[0]);
    if (!reaped) return outcome;
    if (WIFEXITED(status)) {
        outcome.Exited = true;
        outcome.Code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.Signal = WTERMSIG(status);
    }
    return outcome;
}

}  // namespace zr::platform
