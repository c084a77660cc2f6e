#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "platform/caller.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/named_lock.h"
#include "platform/termination.h"
#include "platform/registry.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

using namespace zr::platform;

TEST(NamedLock, ProbeSeesHolderAndLetsGo) {
    zr::test::TempDir dir;
    zr::test::ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().string());
    EXPECT_FALSE(NamedLock::IsHeld("ZELTOR_RENDO"));
    NamedLock lock;
    ASSERT_TRUE(lock.Acquire("ZELTOR_RENDO"));
    EXPECT_TRUE(NamedLock::IsHeld("ZELTOR_RENDO"));
    EXPECT_FALSE(NamedLock::IsHeld("MORVASI000"));
    NamedLock second;
    EXPECT_FALSE(second.Acquire("ZELTOR_RENDO"));
    lock.Release();
    EXPECT_FALSE(NamedLock::IsHeld("ZELTOR_RENDO"));
    EXPECT_TRUE(second.Acquire("ZELTOR_RENDO"));
}

// A session folder serves only when it is the user's own and closed to
// others; otherwise the user's private folder in the temporary folder does.
TEST(NamedLock, ASessionFolderOthersMayWriteIntoIsPassedOver) {
    namespace fs = std::filesystem;
    zr::test::TempDir dir;
    zr::test::ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
    fs::create_directory(dir / "tmp");
    const fs::path session = dir / "session";
    fs::create_directory(session);
    zr::test::ScopedEnv env("XDG_RUNTIME_DIR", session.string());
    fs::permissions(session, fs::perms::owner_all);
    EXPECT_EQ(RuntimeFolder(), session / "zeltor-rendo");
    const fs::path fallback = dir / "tmp" / ("zeltor-rendo-" + std::to_string(geteuid()));
    fs::permissions(session, fs::perms::all);
    EXPECT_EQ(RuntimeFolder(), fallback);
    fs::permissions(session, fs::perms::owner_all);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(session.c_str(), 65534, 65534), 0);
        EXPECT_EQ(RuntimeFolder(), fallback);
    }
    zr::test::ScopedEnv relative("XDG_RUNTIME_DIR", "session");
    EXPECT_EQ(RuntimeFolder(), fallback);
}

// A name held together (the holders of one log-on): the last holder alone
// may take it for itself; whoever waits to join meanwhile waits, and gives
// up when the wait runs out. The note stays in the file for the next one.
TEST(NamedLock, SharedHoldersAndTheLastOneAlone) {
    zr::test::TempDir dir;
    zr::test::ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().string());
    using std::chrono::milliseconds;
    NamedLock first, second, joining;
    ASSERT_TRUE(first.AcquireShared("logon-x-1", milliseconds(0)));
    ASSERT_TRUE(second.AcquireShared("logon-x-1", milliseconds(0)));
    EXPECT_TRUE(NamedLock::IsHeld("logon-x-1"));
    first.SetNote("a note\n");
    EXPECT_FALSE(first.TakeAlone()) << "another holder is there";
    EXPECT_FALSE(first.Held());
    ASSERT_TRUE(second.TakeAlone());
    EXPECT_EQ(second.Note(), "a note\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(joining.AcquireShared("logon-x-1", milliseconds(100)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
    second.Release();
    EXPECT_TRUE(joining.AcquireShared("logon-x-1", milliseconds(0)));
    EXPECT_EQ(NamedLock::NamesStartingWith("logon-x-"), std::vector<std::string>{"logon-x-1"});
    EXPECT_TRUE(NamedLock::NamesStartingWith("logon-y-").empty());
}

// Without a session folder each user gets a folder of their own in the
// temporary folder; one that is not the user's own is refused, not used.
TEST(NamedLock, EachUserHasAPrivateFolderWithoutASessionFolder) {
    namespace fs = std::filesystem;
    zr::test::TempDir dir;
    zr::test::ScopedEnv tmp("TMPDIR", dir.Path().string());
    zr::test::ScopedEnv env;
    env.Unset("XDG_RUNTIME_DIR");
    const fs::path own = dir / ("zeltor-rendo-" + std::to_string(geteuid()));
    EXPECT_EQ(RuntimeFolder(), own);
    NamedLock lock;
    ASSERT_TRUE(lock.Acquire("ZELTOR_RENDO"));
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    lock.Release();

    // Left open to others by someone: closed again before use.
    fs::permissions(own, fs::perms::all);
    EXPECT_EQ(RuntimeFolder(), own);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

    // A link in its place, or a folder of another user, is refused.
    fs::remove_all(own);
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", own);
    EXPECT_THROW(RuntimeFolder(), std::runtime_error);
    EXPECT_THROW(NamedLock::IsHeld("ZELTOR_RENDO"), std::runtime_error);
    fs::remove(own);
    if (geteuid() == 0) {
        fs::create_directory(own);
        ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
        EXPECT_THROW(NamedLock().Acquire("ZELTOR_RENDO"), std::runtime_error);
        CallerWindow(7).Disable();  // no folder to send through: nothing happens, nothing thrown
    }
}

TEST(CallerWindow, SendsDatagramsToTheListeningCaller) {
    zr::test::TempDir dir;
    zr::test::ScopedEnv env("XDG_RUNTIME_DIR", dir.Path().string());
    CallerWindow nobody(99);
    nobody.Disable();  // no listener: nothing happens

    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = CallerWindow::SocketPath(1234).string();
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    CallerWindow caller(1234);
    caller.Disable();
    caller.EnableAndActivate();
    caller.PostMessage(1025, 3, 0);
    std::vector<std::string> got;
    char buf[256];
    for (int i = 0; i < 3; ++i) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        ASSERT_GT(n, 0);
        got.emplace_back(buf, size_t(n));
    }
    close(fd);
    EXPECT_EQ(got, (std::vector<std::string>{"DISABLE", "ENABLE", "POST 1025 3 0"}));
}

TEST(Registry, SubkeysAndValuesFromTheRegistryFile) {
    zr::test::TempDir dir;
    WriteFileAtomic(dir / "registry.ini",
                    "[SOFTWARE\\Maker\\ProdA08]\r\nProduct=Old\r\n"
                    "[SOFTWARE\\Maker\\ProdA09]\r\nProduct=New\r\nVersion=9.1.0\r\n"
                    "[SOFTWARE\\Maker\\ProdA09\\Deeper]\r\nX=1\r\n");
    zr::test::ScopedEnv env("ZR_REGISTRY", (dir / "registry.ini").string());
    EXPECT_TRUE(RegistryKeyExists("\\SOFTWARE\\Maker"));
    EXPECT_FALSE(RegistryKeyExists("SOFTWARE\\Other"));
    EXPECT_EQ(RegistrySubkeys("software\\maker"), (std::vector<std::string>{"ProdA08", "ProdA09"}));
    EXPECT_EQ(RegistryReadString("SOFTWARE\\Maker\\proda09", "version"), "9.1.0");
    EXPECT_EQ(RegistryReadString("SOFTWARE\\Maker\\ProdA09", "Missing"), "");
}

TEST(Messages, ShownMessagesAreLogged) {
    zr::test::TempDir dir;
    zr::test::MessageRecorder recorder(MsgResult::Yes);
    SetMessageLogFolder(dir.Path());
    EXPECT_EQ(ShowMessage(MsgType::Warning, "一行目\r二行目", MsgButtons::YesNo), MsgResult::Yes);
    SetMessageLogFolder({});
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].text, "一行目\r二行目");
    std::string log = ReadFileBytes(dir / "messages.log");
    EXPECT_NE(log.find("\twarning\t一行目\\r二行目\n"), std::string::npos) << log;
}

TEST(Files, AtomicWriteReplacesOnlyWhenComplete) {
    zr::test::TempDir dir;
    WriteFileAtomic(dir / "f.txt", "old");
    EXPECT_THROW(WriteFileAtomic(dir / "missing-folder" / "f.txt", "x"), std::runtime_error);
    WriteFileAtomic(dir / "f.txt", "new");
    EXPECT_EQ(ReadFileBytes(dir / "f.txt"), "new");
    // A Shift_JIS path keeps the 0x5C trail byte of "ソ" (83 5C).
    EXPECT_EQ(SjisPathToSlashes("C:\\\x83\x5C\\x"), "C:/\x83\x5C/x");
}

namespace {
std::atomic<int> g_handlerRuns{0};
void LibraryHandler(int) { ++g_handlerRuns; }
}  // namespace

// A request to end the process reaches the watch as an ordinary call, even
// when a library installed a handler of its own after the watch began.
TEST(TerminationWatch, TakesTheRequestsAwayFromEveryHandler) {
    std::atomic<int> seen{0};
    {
        TerminationWatch watch([&](int signal) { seen = signal; });
        struct sigaction sa {};
        sa.sa_handler = LibraryHandler;
        sigemptyset(&sa.sa_mask);
        struct sigaction previous {};
        sigaction(SIGTERM, &sa, &previous);
        kill(getpid(), SIGTERM);
        for (int i = 0; i < 500 && seen == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sigaction(SIGTERM, &previous, nullptr);
    }
    EXPECT_EQ(seen, SIGTERM);
    EXPECT_EQ(g_handlerRuns, 0);
}
