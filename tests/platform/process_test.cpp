#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "platform/process.h"

namespace zr::platform {
namespace {

// The id of a process that has ended and been reaped.
std::int64_t EndedProcessId() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ProcessStamp, TellsAnEndedProcessFromARunningOne) {
    const TProcessStamp own = OwnProcess();
    EXPECT_EQ(own.Pid, getpid());
    EXPECT_GT(own.Start, 0u);
    EXPECT_FALSE(ProcessEnded(own));
    // The parent runs, whatever start time is known of it.
    EXPECT_FALSE(ProcessEnded({getppid(), 0}));
    EXPECT_TRUE(ProcessEnded({EndedProcessId(), 0}));
    // The same id given to a process that started at another time.
    EXPECT_TRUE(ProcessEnded({own.Pid, own.Start + 1}));
    // Nothing named: nothing can be told ended.
    EXPECT_FALSE(ProcessEnded({0, 0}));
}

TEST(RunChild, ReportsHowTheChildEnded) {
    const struct {
        const char* script;
        std::string input;
        bool exited;
        int code, signal;
        std::string output;
    } cases[] = {
        {"cat; exit 3", "line one\nline two\n", true, 3, 0, "line one\nline two\n"},
        {"echo crashed; kill -SEGV $$", "", false, -1, SIGSEGV, "crashed\n"},
        {"kill -ABRT $$", "", false, -1, SIGABRT, ""},
        // A child that reads nothing of a large input does not end this process.
        {"exit 0", std::string(1 << 20, 'x'), true, 0, 0, ""},
    };
    // A blocked signal of this process is not handed down to the child.
    sigset_t term, previous;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &previous);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const TChildOutcome o = RunChild("/bin/sh", {"-c", c.script}, c.input);
        EXPECT_TRUE(o.Started);
        EXPECT_EQ(o.Exited, c.exited);
        EXPECT_EQ(o.Code, c.code);
        EXPECT_EQ(o.Signal, c.signal);
        EXPECT_EQ(o.Output, c.output);
    }
    const TChildOutcome term15 = RunChild("/bin/sh", {"-c", "kill -TERM $$; exit 0"}, "");
    EXPECT_EQ(term15.Signal, SIGTERM);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    const TChildOutcome missing = RunChild("/nonexistent/program", {}, "");
    EXPECT_FALSE(missing.Started);
    EXPECT_FALSE(missing.Error.empty());

    // Asked to stop, the child is killed.
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> asked{0};
    const TChildOutcome stopped = RunChild("/bin/sh", {"-c", "sleep 30"}, "", [&] { return ++asked > 3; });
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopped.Signal, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zr::platform
