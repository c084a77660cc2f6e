#include "startup/files.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "startup/startup_env.h"
#include "startup/user_messages.h"
#include "platform/folders.h"
#include "platform/messages.h"

namespace zr::startup {
namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// "X:", "X:\" (and "X:/"): a drive root as the accounting application stores it.
bool IsDriveRoot(const std::string& s) {
    if (s.size() != 2 && s.size() != 3) return false;
    const char letter = s[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) || s[1] != ':') return false;
    return s.size() == 2 || s[2] == '\\' || s[2] == '/';
}

// The path without "." and ".." parts and without a trailing "/" (the root
// keeps its one "/").
std::string NormalForm(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool IsRefusedForm(const std::string& s) {
    return s == "/" || Upper(s) == Upper(SystemDirectory());
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Matches a file name against a pattern of "*" (any run of bytes) and "?" (one
// byte), byte for byte with letter case kept as the file system keeps it. As
// the accounting application's patterns expect, "*.*" matches every name and
// "NAME.*" also matches "NAME" without an extension.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        WildcardMatch(pattern.substr(0, pattern.size() - 2), name))
        return true;
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

[[noreturn]] void Fail(const char* what, const fs::path& p, std::errc code) {
    throw fs::filesystem_error(what, p, std::make_error_code(code));
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The entries a source names: the entry itself when it exists, else, when its
// last part holds wildcards, the matching entries of its folder (sorted).
// Throws when nothing matches.
std::vector<fs::path> ResolveSources(const fs::path& source, bool& wildcard) {
    wildcard = false;
    if (Exists(source)) return {source};
    const std::string name = source.filename().string();
    if (!HasWildcard(name)) Fail("no such file or folder", source, std::errc::no_such_file_or_directory);
    wildcard = true;
    const fs::path folder = source.has_parent_path() ? source.parent_path() : fs::path(".");
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (WildcardMatch(name, entry.path().filename().string())) found.push_back(entry.path());
    }
    if (found.empty()) Fail("no file matches", source, std::errc::no_such_file_or_directory);
    std::sort(found.begin(), found.end());
    return found;
}

// Refuses to copy or move a folder into itself or one of its own subfolders.
void CheckNotInside(const fs::path& source, const fs::path& dest) {
    if (!fs::is_directory(fs::symlink_status(source))) return;
    const std::string from = NormalForm(fs::weakly_canonical(source));
    const std::string to = NormalForm(fs::weakly_canonical(dest));
    if (to == from || (to.size() > from.size() && to.compare(0, from.size(), from) == 0 &&
                       (from == "/" || to[from.size()] == '/')))
        Fail("cannot copy or move a folder into itself", dest, std::errc::invalid_argument);
}

constexpr fs::copy_options kCopyAll =
    fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks;

void CopyEntry(const fs::path& source, const fs::path& dest) {
    const fs::file_status st = fs::symlink_status(source);
    if (fs::is_symlink(st)) {
        // A link is copied as a link, replacing an entry of the same name.
        if (Exists(dest) && !fs::is_directory(fs::symlink_status(dest))) fs::remove(dest);
        fs::copy_symlink(source, dest);
    } else if (fs::is_directory(st)) {
        fs::create_directories(dest);
        fs::copy(source, dest, kCopyAll);
    } else {
        fs::copy_file(source, dest, fs::copy_options::overwrite_existing);
    }
}

void MoveEntry(const fs::path& source, const fs::path& dest) {
    const bool mergeFolders =
        fs::is_directory(fs::symlink_status(source)) && fs::is_directory(fs::symlink_status(dest));
    if (!mergeFolders) {
        std::error_code ec;
        fs::rename(source, dest, ec);
        if (!ec) return;
        if (ec != std::errc::cross_device_link && ec != std::errc::directory_not_empty &&
            ec != std::errc::file_exists)
            throw fs::filesystem_error("cannot move", source, dest, ec);
    }
    // Into an existing folder, or onto another file system: copy everything
    // first and remove the source only once the copy is complete.
    CopyEntry(source, dest);
    fs::remove_all(source);
}

void ShowFailure(const fs::filesystem_error& e) {
    platform::ShowMessage(platform::MsgType::Error, e.what(), platform::MsgButtons::Ok);
}

// Whether an operation may work on the path: the path is safe and, when it is
// a wildcard pattern (no entry of that exact name), so is the folder whose
// entries it matches, so that "/*" cannot empty the root.
bool IsSafeOperand(const fs::path& path) {
    if (!IsSafeFolder(path)) return false;
    if (Exists(path) || !HasWildcard(path.filename().string())) return true;
    return IsSafeFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
}

}  // namespace

std::string ComputerName(int placeKind, std::string_view clientName) {
    if (placeKind == kHosted) return clientName.empty() ? "ANONYMOUS" : std::string(clientName);
    const std::string host = platform::HostName();
    return host.empty() ? "PCNAME-ERROR" : host;
}

std::string SystemDirectory() { return platform::SystemFolder().string(); }

bool IsSafeFolder(const fs::path& path) {
    const std::string& raw = path.native();
    if (raw.empty()) return false;
    if (IsDriveRoot(raw) || IsRefusedForm(raw)) return false;
    if (IsRefusedForm(NormalForm(path))) return false;
    // A relative path may still name the root or the system folder.
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (!ec && IsRefusedForm(NormalForm(absolute))) return false;
    return true;
}

bool ShDelete(const fs::path& path, int operation, bool allowUndo, bool showErrors, const fs::path& target) {
    if (operation != kShDelete && operation != kShRename) return false;
    const auto refuse = [operation](const fs::path& p) {
        const std::string text = operation == kShDelete
                                     ? "ルート・システムディレクトリは、削除できません。<" + p.string() + "> "
                                     : "ルート・システムディレクトリは、変更できません。<" + p.string() + "> ";
        ShowCommaMessage(text, platform::MsgType::Error);
        return false;
    };
    if (!IsSafeOperand(path)) return refuse(path);
    fs::path newName = target;
    if (operation == kShRename && !newName.empty() && !newName.has_parent_path())
        newName = path.parent_path() / newName;
    if (operation == kShRename && !newName.empty() && !IsSafeFolder(newName)) return refuse(newName);
    try {
        if (operation == kShDelete) {
            bool wildcard = false;
            for (const fs::path& entry : ResolveSources(path, wildcard)) fs::remove_all(entry);
        } else {
            if (newName.empty()) Fail("no new name given", path, std::errc::invalid_argument);
            if (!Exists(path)) Fail("no such file or folder", path, std::errc::no_such_file_or_directory);
            if (Exists(newName)) Fail("the new name already exists", newName, std::errc::file_exists);
            fs::rename(path, newName);
        }
        return true;
    } catch (const fs::filesystem_error& e) {
        if (showErrors) ShowFailure(e);
        return false;
    }
}

bool ShCopyMove(const fs::path& source, const fs::path& target, int operation) {
    if (operation != kShMove && operation != kShCopy) return false;
    if (!IsSafeOperand(source) || !IsSafeFolder(target)) {
        ShowCommaMessage("指定ディレクトリ[" + source.string() + "->" + target.string() + "]の複写・移動はできません。 ",
                         platform::MsgType::Error);
        return false;
    }
    try {
        bool wildcard = false;
        const std::vector<fs::path> sources = ResolveSources(source, wildcard);
        const std::string& targetText = target.native();
        const bool intoFolder = wildcard || targetText.back() == '/' || fs::is_directory(target);
        if (intoFolder) {
            fs::create_directories(target);
        } else if (target.has_parent_path()) {
            fs::create_directories(target.parent_path());
        }
        for (const fs::path& entry : sources) {
            const fs::path dest = intoFolder ? target / entry.filename() : target;
            CheckNotInside(entry, dest);
            if (operation == kShCopy) CopyEntry(entry, dest);
            else MoveEntry(entry, dest);
        }
        return true;
    } catch (const fs::filesystem_error& e) {
        ShowFailure(e);
        return false;
    }
}

bool CopyFileTo(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace zr::startup
