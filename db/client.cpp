// The client library's entry points: the master interface and the dispatcher,
// and the embedded engine's lock folder and the file names' character set
// prepared before the library's first use.

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/detail.h"

namespace zr::db::detail {

namespace {

// The embedded engine keeps its lock files in /tmp/firebird, a folder the
// server package gives to the firebird group. A user outside that group gets
// a folder of their own, the same one in every process of theirs, so that
// their programs still coordinate on a shared file. A root process uses the
// common folder (the engine hands its files to the firebird user).
void PrepareEmbeddedLockFolder() {
    if (std::getenv("FIREBIRD_LOCK")) return;
    if (access("/tmp/firebird", W_OK | X_OK) == 0) return;
    if (geteuid() == 0) return;
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && access(runtime, W_OK | X_OK) == 0) {
        std::string parent = std::string(runtime) + "/zeltor-rendo";
        mkdir(parent.c_str(), 0700);
        dir = parent + "/firebird-lock";
    } else {
        dir = "/tmp/zeltor-rendo-firebird-" + std::to_string(geteuid());
    }
    mkdir(dir.c_str(), 0700);
    // In a shared /tmp someone else could have made the folder first: only a
    // real folder of our own is used.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    setenv("FIREBIRD_LOCK", dir.c_str(), 0);
}

// The client library and the embedded engine convert a database's file name
// between UTF-8 and the character set of the process's LC_CTYPE, chosen once
// at their first conversion and kept. Started with LANG=C (or nothing), that
// is ASCII, and every path with a Japanese folder name fails as an "invalid
// connection string". The file system's names are UTF-8 on this desktop
// whatever LANG says, so the character type is made UTF-8 before the
// library's first use; the rest of the locale is left as it is.
void UseUtf8FileNames() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name)) return;
}

}  // namespace

IMaster* Master() {
    static IMaster* master = [] {
        PrepareEmbeddedLockFolder();
        UseUtf8FileNames();
        return fb_get_master_interface();
    }();
    return master;
}

IProvider* Dispatcher() {
    static IProvider* provider = Master()->getDispatcher();
    return provider;
}

}  // namespace zr::db::detail
