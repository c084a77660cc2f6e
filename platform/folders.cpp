#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace zr::platform {

namespace fs = std::filesystem;

namespace {

std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path HomeFolder() {
    std::string home = EnvValue("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// The XDG user folder of the given name (DOCUMENTS, DESKTOP) from
// user-dirs.dirs, without running any program.
fs::path XdgUserDir(const std::string& name) {
    fs::path home = HomeFolder();
    std::string config = EnvValue("XDG_CONFIG_HOME");
    fs::path file = (config.empty() ? home / ".config" : fs::path(config)) / "user-dirs.dirs";
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.c_str(), "r"), std::fclose);
    if (!f) return {};
    std::string key = "XDG_" + name + "_DIR=";
    char line[4096];
    while (std::fgets(line, sizeof line, f.get())) {
        std::string s(line);
        if (s.rfind(key, 0) != 0) continue;
        std::string v = s.substr(key.size());
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) v = home.string() + v.substr(5);
        if (v.empty() || v.front() != '/') return {};
        return v;
    }
    return {};
}

fs::path Existing(const fs::path& p) {
    std::error_code ec;
    return (!p.empty() && fs::is_directory(p, ec)) ? p : fs::path();
}

}  // namespace

fs::path UserAppDataFolder() {
    std::string xdg = EnvValue("XDG_DATA_HOME");
    if (!xdg.empty()) return xdg;
    fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / ".local" / "share";
}

fs::path CommonAppDataFolder() {
    std::string common = EnvValue("ZR_COMMON_APPDATA");
    if (!common.empty()) return common;
    return UserAppDataFolder();
}

fs::path DocumentsFolder() {
    if (fs::path d = Existing(XdgUserDir("DOCUMENTS")); !d.empty()) return d;
    return HomeFolder();
}

fs::path DesktopFolder() {
    if (fs::path d = Existing(XdgUserDir("DESKTOP")); !d.empty()) return d;
    fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / "Desktop";
}

fs::path SystemFolder() { return "/usr/lib"; }
fs::path SystemDriveRoot() { return "/"; }

fs::path ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

std::string ProgramFileName() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

fs::path TempFolderFromEnv() { return Existing(EnvValue("TEMP")); }

fs::path RuntimeFolder() {
    std::string runtime = EnvValue("XDG_RUNTIME_DIR");
    fs::path dir = fs::path(runtime.empty() ? "/tmp" : runtime) / "zeltor-rendo";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

std::string HostName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string LoginUserName() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
    return {};
}

}  // namespace zr::platform
