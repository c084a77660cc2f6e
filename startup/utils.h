#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zr::startup {

// Small shared routines: folders and paths, the save-location check, settings
// files and the registry, display helpers, numbers and texts. They keep no
// state. Rounding and date texts are in core/numbers.h and core/calendar.h.
//
// Paths are std::string (file names are bytes on Linux) and "/" is the folder
// delimiter. Folder functions return paths without a trailing delimiter unless
// stated otherwise.

// Raised where a path cannot be converted (ShortPathName of a missing file).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Folders and paths

// True when the folder exists or could be created with all its missing parents.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
bool EnsureFolder(const std::string& path);
std::string ExcludeTrailingDelimiter(std::string_view path);
// Not called by the programs; kept for the save-location check and SubFolders.
std::string IncludeTrailingDelimiter(std::string_view path);

// The system folder (/usr/lib); "" when unknown.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string SystemDirectoryPath();
// The user's documents folder, else the program's folder.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string MyDocumentsFolder();
// The all-users (common) or the user's application-data folder, else the
// program's folder.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string AppDataFolder(bool common);
// "desktop" and "mydocument" (any letter case) name the desktop and documents
// folders; any other name, or a folder that is unknown, gives the program's folder.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string SpecialFolder(std::string_view name);
// The folder named by $TEMP when it exists, else defaultFolder.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string TempFolder(const std::string& defaultFolder);
// The normal form of a data folder. A network share is already mounted into
// the file tree on Linux, so there is no drive letter to resolve to a share
// name: the path is returned unchanged.
std::string UniversalPath(const std::string& path);
// Subfolders of the folder, sorted by name: bare names, or full paths when
// namesOnly is false. Empty for a missing folder.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::vector<std::string> SubFolders(const std::string& folder, bool namesOnly);
// Size in bytes; 0 when the file does not exist, -1 when it cannot be read
// (a folder, no permission on the way).
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::int64_t FileSizeOf(const std::string& file);
// Linux has no short (8.3) names: the path itself. EConvertError
// "ファイルが見つかりません。" when it does not exist.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string ShortPathName(const std::string& path);
// Appends the bytes to the file, creating it; false when it cannot be written.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
bool AppendText(const std::string& file, std::string_view text);
// Log-on name of the current user; "" on failure.
// Not called by the programs, which read Env().UserName; kept for the dialogs still to come.
std::string UserName();

// Save locations
// Not called by the programs (the export runner checks its file itself); kept for the save dialogs.

// Whether the protected location (the root "/" of the system folder's tree)
// is closed to the current user, the counterpart of User Account Control
// being on.
bool UacEnabled();
// With UAC on and the folder being the protected location, asks (warning,
// Yes/No) whether to save in the documents folder instead: Yes replaces the
// folder by MyDocumentsFolder() and returns true, No returns false. Otherwise
// true. The folder comes back with a trailing delimiter.
bool CheckWritableFolder(std::string& folder);
bool CheckWritableFolder(std::string& folder, bool uacOn);
// The same check on the file's folder; the file name is rejoined to the
// (possibly replaced) folder.
bool CheckWritableFile(std::string& file);
bool CheckWritableFile(std::string& file, bool uacOn);

// Settings files and registry (Shift_JIS bytes throughout)

// Value of the machine registry; key paths may start with "\". "" when the
// key or the value is missing.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string ReadRegistryValue(std::string_view keyPath, std::string_view name);
// Writes the value as text, or deletes the key when del is set; the file is
// written and flushed, then the call pauses 10 ms so that another program
// polling the file sees the change settle. std::runtime_error when the file
// cannot be written.
void WriteIniValue(const std::string& file, std::string_view section, bool del, std::string_view value,
                   std::string_view key);
// The section's "name=value" lines, each ended by CRLF; "" for a missing section.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string ReadIniSection(const std::string& file, std::string_view section);
// Erases the section and writes every non-empty line of the text (CRLF or LF
// separated) in one go.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
void WriteIniSection(const std::string& file, std::string_view section, std::string_view lines);
// The whole line "name=value" for a name (ASCII letters in any case) in a text
// of such lines; "" when absent.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string ValueLineOf(std::string_view text, std::string_view name);

// Display helpers
// Not called by the programs (Qt scales and colours the windows); kept for the dialogs still to come.

// value * designDpi / dpi, truncated toward zero; the value itself when the
// two are equal or dpi is not positive (the GUI passes the screen's logical
// dots per inch).
int ScaleByDpi(int value, int designDpi, int dpi);
// The grey of equal brightness of a colour 0x00BBGGRR: the average of red,
// green and blue rounded to the nearest; white and black unchanged; mid grey
// 0x808080 for a value that is not an RGB colour.
std::int32_t GrayOf(std::int32_t color);
// Flag bits 1-24 (bit n is the value bit n - 1); other bit numbers do nothing
// and read false.
void SetFlagBit(std::int32_t& flags, int n);
bool FlagBit(std::int32_t flags, int n);

// Numbers and texts

// "#,##0": 1234567 -> "1,234,567", -1234 -> "-1,234".
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string FormatThousands(std::int64_t n);
// The n-th (1-based) part of the text split at the separator; "" when missing.
std::string LineOf(std::string_view text, std::string_view separator, int n);
// The text left-padded with "0" to n bytes; the right-most n bytes when longer.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string ZeroPad(std::string_view text, int n);
// The text without tab, carriage-return and line-feed characters.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string StripControls(std::string_view text);

}  // namespace zr::startup
