#include "udr/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace zr::udr {
namespace {

// An open file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    bool Ok() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Deeper trees than this are not removed: the removal recurses once per level.
constexpr int kMaxDepth = 200;

// The parts of an absolute path, without empty and "." parts; false for a
// relative path, a ".." part, a backslash or a NUL byte.
bool SplitPath(std::string_view path, std::vector<std::string>& parts) {
    parts.clear();
    if (path.empty() || path.front() != '/' || path.size() >= PATH_MAX) return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.size() > NAME_MAX) return false;
        parts.emplace_back(part);
    }
    return true;
}

std::string Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// Opens the folders of steps [0, count) one below the other from the folder
// at, never through a link; an invalid Fd when one is missing or no folder.
Fd Walk(int at, const std::vector<std::string>& steps, size_t count) {
    Fd fd(::fcntl(at, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count && fd.Ok(); ++i) fd = Fd(::openat(fd.Get(), steps[i].c_str(), kDirFlags));
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool CopyContents(int from, int to) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, buf, size_t(n))) return false;
    }
}

// Removes the folder name of the folder at with everything in it, on the
// device dev only. Each level is opened with O_NOFOLLOW: a link is removed
// as a link, and a folder swapped for a link meanwhile is not entered.
bool RemoveTree(int at, const char* name, dev_t dev, int depth) {
    if (depth > kMaxDepth) return false;
    Fd dir(::openat(at, name, kDirFlags));
    struct stat st {};
    if (!dir.Ok() || ::fstat(dir.Get(), &st) != 0 || st.st_dev != dev) return false;
    Fd listFd(::fcntl(dir.Get(), F_DUPFD_CLOEXEC, 0));
    if (!listFd.Ok()) return false;
    DIR* list = ::fdopendir(listFd.Get());
    if (!list) return false;
    listFd.Release();
    // Names first, removal after: changing a folder while reading it may skip entries.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(list)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(list);
    bool ok = true;
    for (const std::string& n : names) {
        struct stat entry {};
        if (::fstatat(dir.Get(), n.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) ok = false;
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            if (!RemoveTree(dir.Get(), n.c_str(), dev, depth + 1)) ok = false;
        } else if (::unlinkat(dir.Get(), n.c_str(), 0) != 0 && errno != ENOENT) {
            ok = false;
        }
    }
    return ok && ::unlinkat(at, name, AT_REMOVEDIR) == 0;
}

// How many leading parts of a root are plain names, before the first one
// with a wildcard.
size_t FixedParts(const std::vector<std::string>& parts) {
    size_t n = 0;
    while (n < parts.size() && parts[n].find_first_of("*?[") == std::string::npos) ++n;
    return n;
}

}  // namespace

std::vector<std::string> ParseRoots(std::string_view text) {
    std::vector<std::string> roots;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::string root = Trimmed(line);
        if (root.empty() || root.front() == '#') continue;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        // "/" is never a root, nor is a root that starts with a wildcard.
        if (root.front() != '/' || root == "/" || root.find_first_of("*?[") < root.find('/', 1)) continue;
        roots.push_back(std::move(root));
    }
    return roots;
}

std::vector<std::string> ReadRoots(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseRoots(text.str());
}

// Where a path lies: the root folder (open) and the steps below it.
struct FileOps::Place {
    Fd Root;
    std::vector<std::string> Steps;
};

bool FileOps::Locate(std::string_view path, Place& place) const {
    std::vector<std::string> parts;
    if (!SplitPath(path, parts)) return false;
    // The root matching most parts wins. A root is matched as written and as
    // the file system resolves its fixed part, since the program may name
    // either.
    size_t best = 0;
    std::vector<std::string> bestRoot;
    for (const std::string& root : roots_) {
        std::vector<std::string> rootParts;
        if (!SplitPath(root, rootParts) || rootParts.empty()) continue;
        std::vector<std::vector<std::string>> forms{rootParts};
        const size_t fixed = FixedParts(rootParts);
        std::string prefix;
        for (size_t i = 0; i < fixed; ++i) prefix += "/" + rootParts[i];
        if (char* real = ::realpath(prefix.empty() ? "/" : prefix.c_str(), nullptr)) {
            std::vector<std::string> resolved;
            if (SplitPath(real, resolved)) {
                resolved.insert(resolved.end(), rootParts.begin() + std::ptrdiff_t(fixed), rootParts.end());
                forms.push_back(std::move(resolved));
            }
            std::free(real);
        }
        for (const auto& form : forms) {
            if (form.empty() || form.size() > parts.size() || form.size() <= best) continue;
            bool inside = true;
            for (size_t i = 0; i < form.size() && inside; ++i)
                inside = ::fnmatch(form[i].c_str(), parts[i].c_str(), FNM_PERIOD) == 0;
            if (inside) {
                best = form.size();
                bestRoot = form;
            }
        }
    }
    if (best == 0) return false;
    // The fixed part of the root is the administrator's and opened as it
    // stands; the folders a pattern matched are the caller's, and a link
    // among them is not followed.
    const size_t fixed = FixedParts(bestRoot);
    std::string prefix;
    for (size_t i = 0; i < fixed; ++i) prefix += "/" + bestRoot[i];
    Fd top(::open(prefix.empty() ? "/" : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.Ok()) return false;
    std::vector<std::string> matched(parts.begin() + std::ptrdiff_t(fixed), parts.begin() + std::ptrdiff_t(best));
    place.Root = Walk(top.Get(), matched, matched.size());
    place.Steps.assign(parts.begin() + std::ptrdiff_t(best), parts.end());
    return place.Root.Ok();
}

bool FileOps::FileExists(std::string_view path) const {
    Place p;
    if (!Locate(path, p) || p.Steps.empty()) return false;
    Fd parent = Walk(p.Root.Get(), p.Steps, p.Steps.size() - 1);
    struct stat st {};
    return parent.Ok() && ::fstatat(parent.Get(), p.Steps.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode);
}

bool FileOps::CopyFile(std::string_view source, std::string_view target) const {
    Place from, to;
    if (!Locate(source, from) || from.Steps.empty() || !Locate(target, to) || to.Steps.empty()) return false;
    Fd fromDir = Walk(from.Root.Get(), from.Steps, from.Steps.size() - 1);
    Fd toDir = Walk(to.Root.Get(), to.Steps, to.Steps.size() - 1);
    if (!fromDir.Ok() || !toDir.Ok()) return false;
    // O_NONBLOCK: a named pipe planted as the source must not hang the server;
    // it is refused below as no regular file.
    Fd in(::openat(fromDir.Get(), from.Steps.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!in.Ok() || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::string& name = to.Steps.back();
    struct stat existing {};
    if (::fstatat(toDir.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode))
        return false;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && !out.Ok(); ++attempt) {
        temp = ".zr_fileop-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        out = Fd(::openat(toDir.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.Ok() && errno != EEXIST) return false;
    }
    if (!out.Ok()) return false;
    const bool written = CopyContents(in.Get(), out.Get()) && ::fchmod(out.Get(), st.st_mode & 0777) == 0 &&
                         ::fsync(out.Get()) == 0;
    const bool closed = ::close(out.Release()) == 0;
    if (!written || !closed || ::renameat(toDir.Get(), temp.c_str(), toDir.Get(), name.c_str()) != 0) {
        ::unlinkat(toDir.Get(), temp.c_str(), 0);
        return false;
    }
    // The new name is kept only once the folder itself is on disk.
    ::fsync(toDir.Get());
    return true;
}

bool FileOps::DeleteFile(std::string_view path) const {
    Place p;
    if (!Locate(path, p) || p.Steps.empty()) return false;
    Fd parent = Walk(p.Root.Get(), p.Steps, p.Steps.size() - 1);
    struct stat st {};
    if (!parent.Ok() || ::fstatat(parent.Get(), p.Steps.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    // Should the file be swapped for a link meanwhile, unlinkat removes the
    // link, never its target.
    return ::unlinkat(parent.Get(), p.Steps.back().c_str(), 0) == 0;
}

bool FileOps::FolderExists(std::string_view path) const {
    Place p;
    return Locate(path, p) && Walk(p.Root.Get(), p.Steps, p.Steps.size()).Ok();
}

bool FileOps::MakeFolder(std::string_view path) const {
    Place p;
    if (!Locate(path, p)) return false;
    Fd fd(::fcntl(p.Root.Get(), F_DUPFD_CLOEXEC, 0));
    for (const std::string& step : p.Steps) {
        if (!fd.Ok()) return false;
        Fd next(::openat(fd.Get(), step.c_str(), kDirFlags));
        if (!next.Ok() && errno == ENOENT) {
            if (::mkdirat(fd.Get(), step.c_str(), 0770) != 0 && errno != EEXIST) return false;
            next = Fd(::openat(fd.Get(), step.c_str(), kDirFlags));
        }
        fd = std::move(next);
    }
    return fd.Ok();
}

bool FileOps::RemoveFolder(std::string_view path) const {
    Place p;
    if (!Locate(path, p) || p.Steps.empty()) return false;
    Fd parent = Walk(p.Root.Get(), p.Steps, p.Steps.size() - 1);
    struct stat st {};
    if (!parent.Ok() || ::fstatat(parent.Get(), p.Steps.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    return RemoveTree(parent.Get(), p.Steps.back().c_str(), st.st_dev, 0);
}

bool FileOps::Run(std::string_view mode, std::string_view path1, std::string_view path2) const {
    std::string m = Trimmed(mode);
    for (char& c : m)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (m == "FEXIST") return FileExists(path1);
    if (m == "FCOPY") return CopyFile(path1, path2);
    if (m == "FDEL") return DeleteFile(path1);
    if (m == "DEXIST") return FolderExists(path1);
    if (m == "MKDIR") return MakeFolder(path1);
    if (m == "RMDIR") return RemoveFolder(path1);
    return false;
}

}  // namespace zr::udr
