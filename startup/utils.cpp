#include "startup/utils.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <system_error>
#include <thread>

#include "core/calendar.h"
#include "core/text.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace zr::startup {

using core::Date;
using core::DateToWareki;
using core::IsLeadByte;
using core::RemoveBlanks;
using core::Trim;
using core::TWarekiRec;

namespace fs = std::filesystem;

namespace {

// "～" in Shift_JIS (code page 932).
constexpr std::string_view kWaveDash = "\x81\x60";

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

// A format with a string and up to three numbers, the format itself chosen at
// run time from the tables below.
std::string FmtDyn(const std::string& format, const std::string& s, int a, int b, int c) {
    char buf[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int n = std::snprintf(buf, sizeof buf, format.c_str(), s.c_str(), a, b, c);
#pragma GCC diagnostic pop
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

std::string PathString(const fs::path& p) { return ExcludeTrailingDelimiter(p.string()); }

// The folder, or the program's folder when it is unknown.
std::string OrProgramFolder(const fs::path& p) {
    return p.empty() ? PathString(platform::ProgramFolder()) : PathString(p);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Lines of a text, without their CR/LF ends.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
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
    return fs::path(folderWithDelimiter).lexically_normal() == platform::SystemDriveRoot().lexically_normal();
}

// The saving-location warning; texts are UTF-8 for the person reading them.
constexpr const char* kNoPermissionText =
    "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。\r\r"
    "代わりに［ドキュメント］フォルダに保存しますか？\r";

std::string EraPart(const TWarekiRec& w, int eraKind) {
    if (eraKind == 1) return w.GengoName;
    if (eraKind == 2 || eraKind == 3) return w.GengoShort;
    return {};
}

// Era kind 0 shows no era, so the blank before the year goes; kind 3 is the
// compact form without any blank.
std::string FinishEraText(std::string text, int eraKind) {
    if (eraKind == 0) return std::string(Trim(text));
    if (eraKind == 3) return RemoveBlanks(text);
    return text;
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// One numeric style: the formats that select it, printf formats with the era
// (era text, era year, month, day) and without it (year, month, day);
// twoDigitYear gives the plain format the year modulo 100. An empty plain
// format leaves the style to FormatDateText.
struct DateStyle {
    std::vector<std::string> keys;
    std::string eraFormat;
    std::string plainFormat;
    bool twoDigitYear = false;
};

// The Japanese styles with their keys and formats converted to Shift_JIS once.
const std::vector<DateStyle>& JaStyles() {
    static const std::vector<DateStyle> styles = [] {
        struct Row {
            std::initializer_list<const char*> keys;
            const char* eraFormat;
            const char* plainFormat;
            bool twoDigitYear;
        };
        const Row rows[] = {
            {{"yyyy年mm月dd日", "yy年mm月dd日"}, "%s %.2d年%.2d月%.2d日", "", false},
            {{"yyyy年mm月", "yy年mm月"}, "%s %.2d年%.2d月", "", false},
            {{"yyyy年", "yy年"}, "%s %.2d年", "", false},
            {{"yyyy年m月d日"}, "%s %2d年%2d月%2d日", "%4d年%2d月%2d日", false},
            {{"yy年m月d日", "y年m月d日"}, "%s %2d年%2d月%2d日", "%2d年%2d月%2d日", true},
            {{"yyyy年m月"}, "%s %2d年%2d月", "%4d年%2d月", false},
            {{"yy年m月", "y年m月"}, "%s %2d年%2d月", "%.2d年%2d月", true},
            {{"y", "y年"}, "%s %2d年", "", false},
            {{"yyyy年 m月 d日"}, "%s %2d年 %d月 %d日", "%4d年 %d月 %d日", false},
            {{"yy年 m月 d日", "y年 m月 d日"}, "%s %2d年 %d月 %d日", "%.2d年 %d月 %d日", true},
            {{"yyyy年 m月"}, "%s %2d年 %d月", "%4d年 %d月", false},
            {{"yy年 m月", "y年 m月"}, "%s %2d年 %d月", "%.2d年 %d月", true},
        };
        std::vector<DateStyle> out;
        for (const Row& r : rows) {
            DateStyle s;
            for (const char* k : r.keys) s.keys.push_back(platform::Sjis(k));
            s.eraFormat = platform::Sjis(r.eraFormat);
            s.plainFormat = platform::Sjis(r.plainFormat);
            s.twoDigitYear = r.twoDigitYear;
            out.push_back(std::move(s));
        }
        return out;
    }();
    return styles;
}

}  // namespace

// Folders and paths

bool EnsureFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

std::string ExcludeTrailingDelimiter(std::string_view path) {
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
    return OrProgramFolder({});
}

std::string TempFolder(const std::string& defaultFolder) {
    fs::path temp = platform::TempFolderFromEnv();
    return temp.empty() ? defaultFolder : PathString(temp);
}

std::string UniversalPath(const std::string& path) { return path; }

std::vector<std::string> SubFolders(const std::string& folder, bool namesOnly) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirEc;
        if (it->is_directory(dirEc)) names.push_back(it->path().filename().string());
    }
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

bool CheckWritableFolder(std::string& folder) { return CheckWritableFolder(folder, UacEnabled()); }

bool CheckWritableFolder(std::string& folder, bool uacOn) {
    folder = IncludeTrailingDelimiter(folder);
    if (!uacOn || !IsProtectedLocation(folder)) return true;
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
    std::string folder = file.substr(0, slash + 1);
    const std::string name = file.substr(slash + 1);
    if (!CheckWritableFolder(folder, uacOn)) return false;
    file = folder + name;
    return true;
}

// Settings files and registry

std::string ReadRegistryValue(std::string_view keyPath, std::string_view name) {
    while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
    return platform::RegistryReadString(keyPath, name);
}

void WriteIniValue(const std::string& file, std::string_view section, bool del, std::string_view value,
                   std::string_view key) {
    platform::IniFile ini(file);
    if (del)
        ini.DeleteKey(section, key);
    else
        ini.WriteString(section, key, value);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string ReadIniSection(const std::string& file, std::string_view section) {
    std::string text;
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
        if (eq != std::string_view::npos && platform::IniNamesEqual(line.substr(0, eq), name))
            return std::string(line);
    }
    return {};
}

// Display helpers

int ScaleByDpi(int value, int designDpi, int dpi) {
    if (dpi <= 0 || designDpi == dpi) return value;
    return int(std::int64_t(value) * designDpi / dpi);
}

std::int32_t GrayOf(std::int32_t color) {
    if (color < 0 || color > 0xFFFFFF) return 0x808080;
    if (color == 0 || color == 0xFFFFFF) return color;
    const int sum = (color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF);
    const int gray = (sum + 1) / 3;  // a third never ends in .5, so this is round-to-nearest
    return gray | (gray << 8) | (gray << 16);
}

void SetFlagBit(std::int32_t& flags, int n) {
    if (n >= 1 && n <= 24) flags |= std::int32_t(1) << (n - 1);
}

bool FlagBit(std::int32_t flags, int n) { return n >= 1 && n <= 24 && (flags >> (n - 1)) & 1; }

// Numbers and texts

std::string FormatThousands(std::int64_t n) {
    std::uint64_t mag = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
    std::string digits = std::to_string(mag);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string LineOf(std::string_view text, std::string_view separator, int n) {
    if (n < 1) return {};
    if (separator.empty()) return n == 1 ? std::string(text) : std::string();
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
    if (text.size() >= width) return std::string(text.substr(text.size() - width));
    return std::string(width - text.size(), '0') + std::string(text);
}

std::string StripControls(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

double RoundUpAt(int digits, double x) {
    const double s = std::pow(10.0, digits - 1);
    const double p = x * s;
    double r = 0;
    if (p > 0)
        r = std::floor(p - 0.000001) + 1;
    else if (p < 0)
        r = std::trunc(p - 0.000001);
    return r / s;
}

double RoundDownAt(int digits, double x) {
    const double s = std::pow(10.0, digits - 1);
    const double p = x * s;
    double r = 0;
    if (p > 0)
        r = std::trunc(p + 0.000001);
    else if (p < 0)
        r = std::trunc(p + 0.000001) - 1;
    return r / s;
}

// Dates

std::string PeriodRangeText(Date start, Date end, bool eraDisplay) {
    auto one = [eraDisplay](Date d) -> std::string {
        if (!d) return {};
        if (!eraDisplay) return FormatDateText("yyyy/mm/dd", d);
        TWarekiRec w;
        DateToWareki(w, d);
        return Fmt("%s %.2d/%.2d/%.2d", w.GengoShort.c_str(), w.Year, w.Month, w.Day);
    };
    return one(start) + " " + std::string(kWaveDash) + " " + one(end);
}

std::string FormatDateStyled(std::string_view format, int eraKind, Date date, bool eraDisplay) {
    if (!date) return {};
    const int y = date.Year(), m = date.Month(), d = date.Day(), y2 = y % 100;
    if (!eraDisplay) {
        if (format == "yyyy/m/d") return Fmt("%4d/%2d/%2d", y, m, d);
        if (OneOf(format, {"yy/m/d", "y/m/d"})) return Fmt("%2d/%2d/%2d", y2, m, d);
        if (format == "yyyy/m") return Fmt("%4d/%2d", y, m);
        if (OneOf(format, {"yy/m", "y/m/"})) return Fmt("%2d/%2d", y2, m);
        if (format == "yy2/mm/dd") return FormatDateText("yy/mm/dd", date);
        return FormatDateText(format, date);
    }
    TWarekiRec w;
    DateToWareki(w, date);
    const std::string era = EraPart(w, eraKind);
    const char* e = era.c_str();
    const int ey = w.Year;
    std::string text;
    if (OneOf(format, {"yyyy/mm/dd", "yy/mm/dd"}))
        text = Fmt("%s %.2d/%.2d/%.2d", e, ey, m, d);
    else if (OneOf(format, {"yyyy/mm", "yy/mm"}))
        text = Fmt("%s %.2d/%.2d", e, ey, m);
    else if (OneOf(format, {"yyyy", "yy"}))
        text = Fmt("%s %.2d", e, ey);
    else if (OneOf(format, {"yyyy/m/d", "yy/m/d", "y/m/d"}))
        text = Fmt("%s %2d/%2d/%2d", e, ey, m, d);
    else if (OneOf(format, {"yyyy/m", "yy/m", "y/m"}))
        text = Fmt("%s %2d/%2d", e, ey, m);
    else if (format == "y")
        text = Fmt("%s %2d", e, ey);
    else if (format == "yy2/mm/dd")
        text = Fmt("%s%.2d/%.2d/%.2d", e, ey, m, d);
    else
        return FormatDateText(format, date);
    return FinishEraText(std::move(text), eraKind);
}

std::string FormatDateStyledJa(std::string_view format, int eraKind, Date date, bool eraDisplay) {
    if (!date) return {};
    const int y = date.Year(), m = date.Month(), d = date.Day();
    for (const DateStyle& style : JaStyles()) {
        if (std::find(style.keys.begin(), style.keys.end(), format) == style.keys.end()) continue;
        if (eraDisplay) {
            TWarekiRec w;
            DateToWareki(w, date);
            return FinishEraText(FmtDyn(style.eraFormat, EraPart(w, eraKind), w.Year, m, d), eraKind);
        }
        if (style.plainFormat.empty()) break;
        // The plain formats have no era text: drop the "%s" argument by
        // formatting "%s" + format with an empty string.
        return FmtDyn("%s" + style.plainFormat, "", style.twoDigitYear ? y % 100 : y, m, d);
    }
    return FormatDateText(format, date);
}

std::string FormatDateText(std::string_view format, Date date) {
    if (!date) return {};
    const int y = date.Year(), m = date.Month(), d = date.Day();
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const unsigned char uc = static_cast<unsigned char>(c);
        if (IsLeadByte(uc) && i + 1 < format.size()) {
            out.append(format.substr(i, 2));  // a double-byte character, never read as letters
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            const size_t close = format.find(c, i + 1);
            const size_t stop = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, stop - i - 1));
            i = stop == format.size() ? stop : stop + 1;
            continue;
        }
        const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower != 'y' && lower != 'm' && lower != 'd') {
            out += c;
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && (format[i + run] | 0x20) == lower) ++run;
        i += run;
        if (lower == 'y')
            out += run <= 2 ? Fmt("%.2d", y % 100) : Fmt("%.4d", y);
        else
            out += Fmt(run == 1 ? "%d" : "%.2d", lower == 'm' ? m : d);
    }
    return out;
}

}  // namespace zr::startup
