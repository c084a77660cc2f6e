#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

// The embedded engine needs a writable lock folder; the shared one is often
// reserved for the server's own user.
int main(int argc, char** argv) {
    if (!std::getenv("FIREBIRD_LOCK") && ::access("/tmp/firebird", W_OK) != 0) {
        std::string dir = (std::filesystem::temp_directory_path() / ("zr-fblock-" + std::to_string(::getuid()))).string();
        std::filesystem::create_directories(dir);
        ::setenv("FIREBIRD_LOCK", dir.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
