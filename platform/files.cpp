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
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/codec.h"
#include "platform/system_errors.h"

namespace zr::platform {

namespace fs = std::filesystem;

namespace {

// When this process started, as near as a static can tell: a temporary file
// older than that cannot belong to a write of this process.
const fs::file_time_type g_processStart = fs::file_time_type::clock::now();

// The temporary name mkstemp gives for the file: ".NAME." and six letters or digits.
bool IsTemporaryOf(const std::string& candidate, const std::string& name) {
    const std::string prefix = "." + name + ".";
    if (candidate.size() != prefix.size() + 6 || candidate.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < candidate.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
    return true;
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

}  // namespace

fs::path WriteTarget(const fs::path& path) {
    fs::path p = fs::absolute(path);
    // Follows the links one by one so that a link to a file not there yet
    // still names that file; a loop ends where the system would refuse it.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : resolved;
}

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

void WriteFileAtomic(const fs::path& path, std::string_view bytes) {
    // A symbolic link named for the file is written through to its target:
    // the temporary file goes into the target's folder so that the rename
    // stays within one file system, and the link itself is kept.
    const fs::path target = WriteTarget(path);
    const fs::path dir = target.parent_path();
    RemoveStaleTemporaries(target);

    // The replaced file keeps its permissions; a new one gets those a
    // normally created file would have (mkstemp uses 0600).
    struct stat old {};
    mode_t mode = 0;
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("フォルダ " + dir.string() + " にファイルを作成できません（" + SystemErrorText(errno) + "）");
    // The lock marks the temporary file as in use until it is renamed, so
    // that another writer does not take it for a leftover.
    flock(fd, LOCK_EX);
    bool ok = WriteAll(fd, bytes, TestHook("ZR_TEST_WRITE_LIMIT", target));
    int err = errno;
    if (ok && fchmod(fd, mode) != 0) { ok = false; err = errno; }
    if (ok && fsync(fd) != 0) { ok = false; err = errno; }
    if (ok) {
        if (const long pause = TestHook("ZR_TEST_PAUSE_BEFORE_RENAME", target))
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    if (ok && rename(tmpl.c_str(), target.c_str()) != 0) { ok = false; err = errno; }
    if (!ok) unlink(tmpl.c_str());
    // The data were flushed before the rename: closing can no longer lose them.
    close(fd);
    if (!ok) throw std::runtime_error(path.string() + " を書き込めません（" + SystemErrorText(err) + "）");
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + " を読めません");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(path.string() + " を読めません");
    return s;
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
