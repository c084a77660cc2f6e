#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/codec.h"
#include "platform/system_errors.h"

namespace zr::platform {

namespace fs = std::filesystem;

namespace {

// When this process started, as near as a static can tell: a temporary file
// older than that cannot belong to a write of this process.
const fs::file_time_type g_processStart = fs::file_time_type::clock::now();

// The longest name a folder entry may have (NAME_MAX of the usual file systems).
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kRandomLetters = 6;

// The beginning of the hidden temporary names of the file: ".NAME.", followed
// by six letters or digits. A name so long that this would pass the longest
// entry name is cut short and marked with a checksum of the whole name
// (".BEGINNING~1a2b3c4d."), so that the clean-up still tells its temporaries
// from those of another long name that begins the same way.
std::string TemporaryStem(const std::string& name) {
    const std::string stem = "." + name + ".";
    if (stem.size() + kRandomLetters <= kNameMax) return stem;
    std::uint32_t sum = 2166136261u;  // FNV-1a: the same on every build, so a later run recognises the leftovers
    for (const unsigned char c : name) sum = (sum ^ c) * 16777619u;
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", unsigned(sum));
    std::size_t keep = kNameMax - kRandomLetters - 2 - std::strlen(mark);
    // Not in the middle of a UTF-8 character, so the name still reads.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + mark + ".";
}

// A temporary name of the file: its stem and six letters or digits.
bool IsTemporaryOf(const std::string& candidate, const std::string& name) {
    const std::string stem = TemporaryStem(name);
    if (candidate.size() != stem.size() + kRandomLetters || candidate.compare(0, stem.size(), stem) != 0) return false;
    for (size_t i = stem.size(); i < candidate.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
    return true;
}

// Whether an entry of a folder may be trusted by this process: anywhere but
// in a sticky folder everyone may write into (such as /tmp), and there only
// when it belongs to this user or to the folder's owner. The kernel keeps the
// same rule for links with fs.protected_symlinks and for existing files with
// fs.protected_regular: another user may plant a link or a file there to have
// a write of ours replace a file of our own or hand our data to them.
bool TrustedIn(const struct stat& folder, const struct stat& entry) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || entry.st_uid == geteuid() || entry.st_uid == folder.st_uid;
}

// The way to the file a write replaces, walked one entry at a time.
struct TWalk {
    fs::path File;          // absolute, without links, "." and ".."
    fs::path Untrusted;     // the planted link or file the walk stopped at
    struct stat Folder {};  // the folder of File as the walk found it
    int Error = 0;          // why the folder of File cannot be reached (ENOENT, ELOOP)
};

// Follows every symbolic link on the way, in the folders and at the end, and
// stops at the first one (or at an existing final file) that TrustedIn
// refuses. A link to a file not there yet still names that file; from the
// first entry that is missing on, the rest is taken as written. A loop ends
// where the system would refuse it.
TWalk Walk(const fs::path& path) {
    TWalk w;
    std::vector<std::string> left;  // the names still to walk, the next one last
    const auto push = [&left](const fs::path& p) {
        std::vector<std::string> names;
        for (const fs::path& part : p.relative_path()) names.push_back(part.string());
        left.insert(left.end(), names.rbegin(), names.rend());
    };
    // The rest of the way as written, from the entry at which the walk stops.
    const auto rest = [&left](fs::path p) {
        for (; !left.empty(); left.pop_back()) p /= left.back();
        return p.lexically_normal();
    };
    push(fs::absolute(path));
    fs::path done = "/";
    struct stat here {}, parent {};  // done and its folder
    lstat("/", &here);
    parent = here;
    int links = 0;
    while (!left.empty()) {
        const std::string name = left.back();
        left.pop_back();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            done = done.parent_path();
            lstat(done.c_str(), &here);
            lstat(done.parent_path().c_str(), &parent);
            continue;
        }
        const fs::path next = done / name;
        const bool last = left.empty();
        struct stat st {};
        if (lstat(next.c_str(), &st) != 0) {
            // Only a missing last entry is a file still to be created in a folder that is there.
            w.Error = last ? 0 : ENOENT;
            w.Folder = here;
            w.File = rest(next);
            return w;
        }
        if ((S_ISLNK(st.st_mode) || (last && !S_ISDIR(st.st_mode))) && !TrustedIn(here, st)) {
            w.Untrusted = next;
            w.File = rest(next);
            w.Error = EACCES;
            return w;
        }
        if (S_ISLNK(st.st_mode)) {
            std::error_code ec;
            const fs::path to = fs::read_symlink(next, ec);
            if (ec || ++links > 40) {
                w.Error = ec ? ec.value() : ELOOP;
                w.File = rest(next);
                return w;
            }
            if (to.is_absolute()) {
                done = "/";
                lstat("/", &here);
                parent = here;
            }
            push(to);
            continue;
        }
        parent = here;
        here = st;
        done = next;
    }
    w.File = done;
    w.Folder = parent;
    return w;
}

// The number of a test-only environment variable "NAME:NUMBER" when NAME is
// the name of the file being written, else 0: a test hooks the one file it
// watches, not the settings files written on the way.
long TestHook(const char* variable, const fs::path& file) {
    const char* v = std::getenv(variable);
    if (!v) return 0;
    const std::string value = v;
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || value.substr(0, colon) != file.filename().string()) return 0;
    return std::max(0L, std::strtol(value.c_str() + colon + 1, nullptr, 10));
}

// Writes everything; false with errno set when the system refuses a part.
// Beyond a limit above 0 (a test hook) the write fails as on a full disk.
bool WriteAll(int fd, std::string_view bytes, long limit) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    size_t written = 0;
    while (left > 0) {
        size_t chunk = left;
        if (limit > 0) {
            if (written >= size_t(limit)) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(left, size_t(limit) - written);
        }
        ssize_t n = write(fd, p, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
        written += size_t(n);
    }
    return true;
}

// The temporary files of the writes in progress, and whether the process has
// given up its writes. The rename of a write and the giving up exclude each
// other, so a file is either put in place before the process ends or its
// temporary file is removed.
std::timed_mutex g_writesMutex;
std::vector<std::string> g_temporaries;
bool g_abandoned = false;

void Forget(const std::string& temporary) {
    g_temporaries.erase(std::remove(g_temporaries.begin(), g_temporaries.end(), temporary), g_temporaries.end());
}

}  // namespace

void AbandonWrites() noexcept {
    std::unique_lock lock(g_writesMutex, std::chrono::milliseconds(300));
    if (!lock.owns_lock()) return;
    g_abandoned = true;
    for (const std::string& temporary : g_temporaries) unlink(temporary.c_str());
    g_temporaries.clear();
}

fs::path WriteTarget(const fs::path& path) { return Walk(path).File; }

fs::path UntrustedOnTheWay(const fs::path& path) { return Walk(path).Untrusted; }

void RemoveStaleTemporaries(const fs::path& file) {
    const std::string name = file.filename().string();
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path candidate = it->path();
        if (!IsTemporaryOf(candidate.filename().string(), name)) continue;
        std::error_code sec;
        if (!it->is_regular_file(sec) || it->is_symlink(sec)) continue;
        const fs::file_time_type modified = fs::last_write_time(candidate, sec);
        // The file system stamps its times from a coarse clock that lags
        // this process's clock by up to a clock tick: a file made just after
        // the start must not pass for an older one.
        if (sec || modified >= g_processStart - std::chrono::milliseconds(15)) continue;
        const int fd = open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A writer still at work holds its lock until the rename.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(candidate.c_str());
        close(fd);
    }
}

void WriteFileAtomic(const fs::path& path, std::string_view bytes, const std::function<bool()>& stillWanted) {
    // A symbolic link named for the file is written through to its target:
    // the temporary file goes into the target's folder so that the rename
    // stays within one file system, and the link itself is kept.
    const TWalk walk = Walk(path);
    if (!walk.Untrusted.empty())
        throw std::runtime_error(path.string() + " に書き込みません。\r" + walk.Untrusted.string() +
                                 " は共有フォルダにほかのユーザーが作成したリンクまたはファイルです。");
    const fs::path& target = walk.File;
    const fs::path dir = target.parent_path();
    const std::string name = target.filename().string();
    const auto cannotCreate = [&](int err) {
        return std::runtime_error("フォルダ " + dir.string() + " にファイルを作成できません（" + SystemErrorText(err) + "）");
    };
    if (walk.Error != 0) throw cannotCreate(walk.Error);
    // Everything from here on works inside the folder the walk checked; one
    // exchanged for a link or another folder in the meantime is not written to.
    const int dirFd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) throw cannotCreate(errno);
    struct stat folder {};
    if (fstat(dirFd, &folder) != 0 || folder.st_dev != walk.Folder.st_dev || folder.st_ino != walk.Folder.st_ino) {
        close(dirFd);
        throw std::runtime_error("フォルダ " + dir.string() + " が書き込みの間に置き換えられたため、書き込みませんでした。");
    }
    RemoveStaleTemporaries(target);

    // The replaced file keeps its permissions, owner and group; a new one
    // gets the permissions a normally created file would have.
    struct stat old {};
    const bool replaces = fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    if (replaces && !TrustedIn(folder, old)) {
        close(dirFd);
        throw std::runtime_error(path.string() + " に書き込みません。\r共有フォルダにほかのユーザーが作成したファイルです。");
    }
    mode_t mode = 0;
    if (replaces) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    std::string temporary;
    int fd = -1;
    std::random_device rng;
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryStem(name);
        for (std::size_t i = 0; i < kRandomLetters; ++i) temporary += kLetters[rng() % (sizeof kLetters - 1)];
        fd = openat(dirFd, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int err = errno;
        close(dirFd);
        throw cannotCreate(err);
    }
    // The lock marks the temporary file as in use until it is renamed, so
    // that another writer does not take it for a leftover.
    flock(fd, LOCK_EX);
    // The temporary file by its whole path, for a process that ends at once
    // (AbandonWrites) to remove it.
    const std::string tmpl = (dir / temporary).string();
    {
        std::lock_guard guard(g_writesMutex);
        if (g_abandoned) {
            unlinkat(dirFd, temporary.c_str(), 0);
            close(fd);
            close(dirFd);
            throw EWriteWithdrawn(path.string() + " の書き込みを中止しました。");
        }
        g_temporaries.push_back(tmpl);
    }
    bool ok = WriteAll(fd, bytes, TestHook("ZR_TEST_WRITE_LIMIT", target));
    int err = errno;
    // Root gives the new file to the owner and group of the one it replaces
    // (else a file of another user's would become root's); another user can
    // give no file away and keeps the group where it is one of theirs. The
    // permissions follow, as a change of owner clears the set-id bits.
    struct stat made {};
    if (ok && replaces && fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
        if (geteuid() == 0) {
            if (fchown(fd, old.st_uid, old.st_gid) != 0) { ok = false; err = errno; }
        } else if (made.st_gid != old.st_gid) {
            [[maybe_unused]] const int kept = fchown(fd, uid_t(-1), old.st_gid);
        }
    }
    if (ok && fchmod(fd, mode) != 0) { ok = false; err = errno; }
    if (ok && fsync(fd) != 0) { ok = false; err = errno; }
    if (ok) {
        if (const long pause = TestHook("ZR_TEST_PAUSE_BEFORE_RENAME", target)) {
            // Held as a slow disk would hold it, but, like a real write, given
            // up at once when the run is asked to stop meanwhile.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause);
            while (std::chrono::steady_clock::now() < until && (!stillWanted || stillWanted()))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool withdrawn = false;
    {
        std::lock_guard guard(g_writesMutex);
        withdrawn = ok && (g_abandoned || (stillWanted && !stillWanted()));
        if (ok && !withdrawn && renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) { ok = false; err = errno; }
        if (!ok || withdrawn) unlinkat(dirFd, temporary.c_str(), 0);
        Forget(tmpl);
    }
    // The data were flushed before the rename: closing can no longer lose them.
    close(fd);
    close(dirFd);
    if (withdrawn) throw EWriteWithdrawn(path.string() + " の書き込みを中止しました。");
    if (!ok) throw std::runtime_error(path.string() + " を書き込めません（" + SystemErrorText(err) + "）");
}

std::string ReadFileBytes(const fs::path& path) {
    // Read with the system's calls, so that every failure (a folder in the
    // file's place, a read error) is told with its reason in words.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(path.string() + " を読めません（" + SystemErrorText(errno) + "）");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            close(fd);
            throw std::runtime_error(path.string() + " を読めません（" + SystemErrorText(err) + "）");
        }
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    return bytes;
}

bool AppendToFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    return bool(out);
}

}  // namespace zr::platform

namespace zr::platform {

std::string SjisPathToSlashes(std::string_view path) {
    std::string out(path);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsSjisLeadByte(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c == '\\') out[i] = '/';
    }
    return out;
}

namespace {

// Calls part(text) for each "/"-separated part of a path in turn, the empty
// ones (a leading "/", a doubled "/") included. A "/" is never the second
// byte of a Shift_JIS character, so the split is safe on either form.
template <typename Part>
void ForEachPart(std::string_view path, Part part) {
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        part(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start),
             slash == std::string_view::npos);
        if (slash == std::string_view::npos) return;
        start = slash + 1;
    }
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

fs::path SjisToFsPath(std::string_view sjis) {
    std::string out;
    ForEachPart(sjis, [&](std::string_view part, bool last) {
        if (IsAscii(part)) {
            out += part;
        } else {
            int invalid = 0;
            const std::string utf8 = SjisToUtf8(part, &invalid);
            std::error_code ec;
            const bool utf8Exists = invalid == 0 && fs::exists(fs::path(out + utf8), ec);
            const bool rawExists = !utf8Exists && fs::exists(fs::path(out + std::string(part)), ec);
            out += invalid == 0 && !rawExists ? utf8 : std::string(part);
        }
        if (!last) out += '/';
    });
    return fs::path(out);
}

std::optional<std::string> FsPathToSjis(const fs::path& path) {
    std::string out;
    bool keepable = true;
    ForEachPart(path.native(), [&](std::string_view part, bool last) {
        int invalid = 0;
        if (IsAscii(part)) {
            out += part;
        } else if (IsUtf8(part)) {
            out += Utf8ToSjis(part, &invalid);
        } else {
            SjisToUtf8(part, &invalid);
            out += part;
        }
        if (invalid != 0) keepable = false;
        if (!last) out += '/';
    });
    if (!keepable) return std::nullopt;
    return out;
}

}  // namespace zr::platform
