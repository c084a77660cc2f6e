#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/ini.h"

namespace zr::test {

// Whether the tests run in CI, where nothing may be skipped for want of a server.
inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

// The throwaway Firebird server that test.sh starts (scripts/firebird-server.sh).
struct FbTestServer {
    std::string Host;      // 127.0.0.1
    std::string Dir;       // a folder the server owns, for test databases
    std::string User;
    std::string Password;
};

inline std::optional<FbTestServer> TestServer() {
    auto env = [](const char* name, const char* fallback) {
        const char* v = std::getenv(name);
        return std::string(v && *v ? v : fallback);
    };
    if (!std::getenv("ZR_TEST_FB_HOST") || !std::getenv("ZR_TEST_FB_DIR")) return std::nullopt;
    return FbTestServer{env("ZR_TEST_FB_HOST", ""), env("ZR_TEST_FB_DIR", ""), env("ZR_TEST_FB_USER", "TAVELO"),
                        env("ZR_TEST_FB_PASSWORD", "tavelo")};
}

// In the SetUp of a client/server test: the test server into server, or the
// test skipped without one (failed in CI, where nothing may be skipped).
#define ZR_REQUIRE_TEST_SERVER(server)                                              \
    do {                                                                            \
        server = ::zr::test::TestServer();                                          \
        if (!server) {                                                              \
            if (::zr::test::InCi()) FAIL() << "no Firebird test server";            \
            GTEST_SKIP() << "no Firebird test server (scripts/firebird-server.sh)"; \
        }                                                                           \
    } while (0)

// Every file of the tree readable and writable by the server's own user, so
// that the server can open the databases a test built in its temporary folder.
inline void OpenToServer(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    constexpr fs::perms file = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    fs::permissions(root, fs::perms::all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : file, fs::perm_options::add);
}

// Opens a built data root to the server and points the settings file's
// "SERVER" section at it, as the server-settings dialog leaves it.
inline void ServeRoot(const FbTestServer& server, const std::filesystem::path& rootDir,
                      const std::filesystem::path& settingsFile, const std::filesystem::path& sysDir) {
    OpenToServer(rootDir);
    platform::IniFile ini(settingsFile);
    ini.WriteString("SERVER", "HOSTNAME", server.Host);
    // Kept as Shift_JIS, as the dialog keeps what the person typed.
    ini.WriteString("SERVER", "SYSDIR", platform::FsPathToSjis(sysDir).value());
    ini.WriteString("SERVER", "USER", server.User);
    ini.WriteString("SERVER", "PASSWORD", server.Password);
}

}  // namespace zr::test
