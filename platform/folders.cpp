#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/system_errors.h"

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

namespace {

// Whether the folder is the user's own and nobody else may put anything into
// it: a folder another user can write into lets that user hold the locks or
// listen in the user's place.
bool PrivateToUser(const fs::path& dir, struct stat& st) {
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

// The folder made (mode 0700) or taken when it is the user's own; closed to
// others when it was open.
fs::path OwnFolder(const fs::path& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("フォルダ " + dir.string() + " を作成できません（" + SystemErrorText(errno) + "）");
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error(dir.string() + " はフォルダではありません");
    if (st.st_uid != geteuid()) throw std::runtime_error("フォルダ " + dir.string() + " は別のユーザーのものです");
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("フォルダ " + dir.string() + " が他のユーザーに開かれています");
    return dir;
}

}  // namespace

fs::path RuntimeFolder() {
    // The session's runtime folder serves when it is what a session makes
    // it: the user's own and closed to others. One that is not (a variable
    // inherited or set wrongly) is passed over.
    // A session folder not there yet is made as the user's own.
    const std::string runtime = EnvValue("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.empty() && fs::path(runtime).is_absolute() &&
        (mkdir(runtime.c_str(), 0700) == 0 || errno == EEXIST) && PrivateToUser(runtime, st))
        return OwnFolder(fs::path(runtime) / "zeltor-rendo");
    // Without a session folder the shared temporary folder holds one folder
    // per user, so that one user's locks and sockets never stand in another's
    // way.
    const std::string tmp = EnvValue("TMPDIR");
    return OwnFolder(fs::path(tmp.empty() ? "/tmp" : tmp) / ("zeltor-rendo-" + std::to_string(geteuid())));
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
