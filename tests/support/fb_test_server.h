#pragma once

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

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

}  // namespace zr::test
