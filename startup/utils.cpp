/*
 * Small routines over std::filesystem and the platform layer: folder lookups that fall back to the
 * program's folder, a save-location check that may ask the person and swap in the documents
 * folder, settings-file and registry access, colour and DPI arithmetic, and text helpers. Folders
 * from the platform pass through ExcludeTrailingDelimiter on the way out. The save-location check
 * is the one place that adds a trailing delimiter, so its callers get folders ending in "/".
 * File-system calls here take a std::error_code and turn failures into empty, false or -1 results;
 * ShortPathName throws EConvertError instead.
 */
#include "startup/utils.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace zr::startup {

namespace fs = std::filesystem;

namespace {

std::string PathString(const fs::path& p) { return ExcludeTrailingDelimiter(p.string()); }

// The folder, or the program's folder when it is unknown.
std::string OrProgramFolder(const fs::path& p) {
    return p.empty() ? PathString(platform::ProgramFolder()) : PathString(p);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    // The size check comes first, so std::equal never reads past the end of b. Only A-Z are
    // folded; any other byte, such as a Shift_JIS or UTF-8 byte, must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Lines of a text, without their CR/LF ends.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // Empty lines in the middle are kept, but a text ending in "\n" gives no empty last line
    // because the loop stops once nothing is left: "a\r\n\nb\n" gives "a", "" and "b".
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

bool IsProtectedLocation(const std::string& folderWithDelimiter) {
    if (folderWithDelimiter.empty()) return false;
    // Only the system drive root itself counts as protected; a subfolder of it does not, and an
    // empty folder returns false before any comparison.
    return fs::path(folderWithDelimiter).lexically_normal() == platform::SystemDriveRoot().lexically_normal();
}

// The saving-location warning; texts are UTF-8 for the person reading them.
constexpr const char* kNoPermissionText =
    "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。\r\r"
    "代わりに［ドキュメント］フォルダに保存しますか？\r";

}  // namespace

// Folders and paths

bool EnsureFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // An existing folder returns true straight away; the error-code overloads report a missing
    // path as false instead of throwing.
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

std::string ExcludeTrailingDelimiter(std::string_view path) {
    // Only one '/' is removed: "a/b/" gives "a/b" and "/" gives "".
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::string IncludeTrailingDelimiter(std::string_view path) {
    // An empty path stays empty: "/" would turn "the current folder" into the root.
    if (path.empty() || path.back() == '/') return std::string(path);
    return std::string(path) + "/";
}

std::string SystemDirectoryPath() { return PathString(platform::SystemFolder()); }

std::string MyDocumentsFolder() { return OrProgramFolder(platform::DocumentsFolder()); }

std::string AppDataFolder(bool common) {
    return OrProgramFolder(common ? platform::CommonAppDataFolder() : platform::UserAppDataFolder());
}

std::string SpecialFolder(std::string_view name) {
    if (EqualsAsciiNoCase(name, "desktop")) return OrProgramFolder(platform::DesktopFolder());
    if (EqualsAsciiNoCase(name, "mydocument")) return OrProgramFolder(platform::DocumentsFolder());
    // An empty path makes OrProgramFolder return the program's folder, which is also what an
    // unknown name gets.
    return OrProgramFolder({});
}

std::string TempFolder(const std::string& defaultFolder) {
    fs::path temp = platform::TempFolderFromEnv();
    // defaultFolder comes back exactly as given, with any trailing "/" it has, while a folder
    // taken from $TEMP loses its trailing "/".
    return temp.empty() ? defaultFolder : PathString(temp);
}

std::string UniversalPath(const std::string& path) { return path; }

std::vector<std::string> SubFolders(const std::string& folder, bool namesOnly) {
    std::vector<std::string> names;
    std::error_code ec;
    // The loop stops at the first iteration error, so a missing folder gives an empty list and a
    // failure midway keeps the names read so far; an entry whose type cannot be read is skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirEc;
        if (it->is_directory(dirEc)) names.push_back(it->path().filename().string());
    }
    // Names are sorted by bytes before the prefix is added, so full paths keep the same order as
    // bare names.
    std::sort(names.begin(), names.end());
    if (!namesOnly) {
        const std::string base = IncludeTrailingDelimiter(folder);
        for (std::string& n : names) n = base + n;
    }
    return names;
}

std::int64_t FileSizeOf(const std::string& file) {
    std::error_code ec;
    fs::file_status st = fs::status(file, ec);
    // The not_found check comes before the error code is looked at, so a missing file gives 0; any
    // other error, or a file that is not regular, gives -1.
    if (st.type() == fs::file_type::not_found) return 0;
    if (ec || !fs::is_regular_file(st)) return -1;
    std::uintmax_t size = fs::file_size(file, ec);
    return ec ? -1 : std::int64_t(size);
}

std::string ShortPathName(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) throw EConvertError("ファイルが見つかりません。");
    return path;
}

bool AppendText(const std::string& file, std::string_view text) { return platform::AppendToFile(file, text); }

std::string UserName() { return platform::LoginUserName(); }

// Save locations

bool UacEnabled() { return access(platform::SystemDriveRoot().c_str(), W_OK) != 0; }

// These overloads ask UacEnabled on every call; the two-argument forms let the caller pass the
// answer in.
bool CheckWritableFolder(std::string& folder) { return CheckWritableFolder(folder, UacEnabled()); }

bool CheckWritableFolder(std::string& folder, bool uacOn) {
    // The delimiter is added before anything else, so the folder comes back ending in "/" on every
    // path, the early true included.
    folder = IncludeTrailingDelimiter(folder);
    if (!uacOn || !IsProtectedLocation(folder)) return true;
    // Only an explicit Yes switches the folder; any other answer returns false and leaves the
    // folder with its added delimiter.
    if (platform::ShowMessage(platform::MsgType::Warning, kNoPermissionText, platform::MsgButtons::YesNo) !=
        platform::MsgResult::Yes)
        return false;
    folder = IncludeTrailingDelimiter(MyDocumentsFolder());
    return true;
}

bool CheckWritableFile(std::string& file) { return CheckWritableFile(file, UacEnabled()); }

bool CheckWritableFile(std::string& file, bool uacOn) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return true;  // a bare name: no folder to check
    // The folder part keeps its '/': "/report.csv" splits into "/" and "report.csv", and after a
    // Yes becomes the documents folder plus "/report.csv".
    std::string folder = file.substr(0, slash + 1);
    const std::string name = file.substr(slash + 1);
    if (!CheckWritableFolder(folder, uacOn)) return false;
    file = folder + name;
    return true;
}

// Settings files and registry

std::string ReadRegistryValue(std::string_view keyPath, std::string_view name) {
    while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
    // Any number of leading backslashes have been stripped by the loop above, so "\\\\SOFTWARE\\x"
    // and "SOFTWARE\\x" name the same key.
    return platform::RegistryReadString(keyPath, name);
}

void WriteIniValue(const std::string& file, std::string_view section, bool del, std::string_view value,
                   std::string_view key) {
    platform::IniFile ini(file);
    // With del set the value argument is ignored.
    if (del)
        ini.DeleteKey(section, key);
    else
        ini.WriteString(section, key, value);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string ReadIniSection(const std::string& file, std::string_view section) {
    std::string text;
    // Each line gets CRLF appended, so a non-empty result always ends with a line break.
    for (const std::string& line : platform::IniFile(file).ReadSectionValues(section)) text += line + "\r\n";
    return text;
}

void WriteIniSection(const std::string& file, std::string_view section, std::string_view lines) {
    std::vector<std::string> list;
    for (std::string_view line : SplitLines(lines))
        if (!line.empty()) list.emplace_back(line);
    platform::IniFile(file).WriteSection(section, list);
}

std::string ValueLineOf(std::string_view text, std::string_view name) {
    for (std::string_view line : SplitLines(text)) {
        const size_t eq = line.find('=');
        // Only the part before the first '=' is the name; a line without '=' never matches, and
        // the first matching line wins.
        if (eq != std::string_view::npos && platform::IniNamesEqual(line.substr(0, eq), name))
            return std::string(line);
    }
    return {};
}

// Display helpers

int ScaleByDpi(int value, int designDpi, int dpi) {
    if (dpi <= 0 || designDpi == dpi) return value;
    // The product is taken in 64 bits so it cannot overflow int before the division: value 100 at
    // design 96 on a 144-dpi screen gives 9600 / 144 = 66.
    return int(std::int64_t(value) * designDpi / dpi);
}

std::int32_t GrayOf(std::int32_t color) {
    if (color < 0 || color > 0xFFFFFF) return 0x808080;
    if (color == 0 || color == 0xFFFFFF) return color;
    // Red 0x0000FF sums to 255 and (255 + 1) / 3 = 85, giving 0x555555.
    const int sum = (color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF);
    const int gray = (sum + 1) / 3;  // a third never ends in .5, so this is round-to-nearest
    return gray | (gray << 8) | (gray << 16);
}

void SetFlagBit(std::int32_t& flags, int n) {
    // n = 1 sets 0x1 and n = 24 sets 0x800000; any other n leaves flags unchanged.
    if (n >= 1 && n <= 24) flags |= std::int32_t(1) << (n - 1);
}

bool FlagBit(std::int32_t flags, int n) { return n >= 1 && n <= 24 && (flags >> (n - 1)) & 1; }

// Numbers and texts

std::string FormatThousands(std::int64_t n) {
    // The magnitude is negated in unsigned arithmetic, so the smallest int64 value gives
    // 9223372036854775808 without signed overflow.
    std::uint64_t mag = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
    std::string digits = std::to_string(mag);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the number of digits from i onward is a multiple of
        // three: for "1234567", before index 1 (6 left) and index 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string LineOf(std::string_view text, std::string_view separator, int n) {
    if (n < 1) return {};
    if (separator.empty()) return n == 1 ? std::string(text) : std::string();
    // LineOf("a,b,c", ",", 2) drops "a," on the first pass and returns "b" on the second; with n =
    // 4, the third pass finds no separator and returns "". The last part runs to the end because
    // substr with npos takes the rest.
    for (int i = 1;; ++i) {
        const size_t p = text.find(separator);
        if (i == n) return std::string(text.substr(0, p));
        if (p == std::string_view::npos) return {};
        text.remove_prefix(p + separator.size());
    }
}

std::string ZeroPad(std::string_view text, int n) {
    if (n <= 0) return {};
    const size_t width = size_t(n);
    // ZeroPad("12345", 3) gives "345"; ZeroPad("7", 3) gives "007".
    if (text.size() >= width) return std::string(text.substr(text.size() - width));
    return std::string(width - text.size(), '0') + std::string(text);
}

std::string StripControls(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace zr::startup
