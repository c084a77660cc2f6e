#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zr::startup {

// The file operations of ShDelete and ShCopyMove, numbered as the accounting
// application's callers pass them.
enum ShellFileOp : int { kShMove = 1, kShCopy = 2, kShDelete = 3, kShRename = 4 };

// The name of this computer in logs: for place kind 2 (data sets hosted for a
// client) the configured client name, or "ANONYMOUS" when that is empty;
// otherwise the host name, or "PCNAME-ERROR" when it cannot be read.
std::string ComputerName(int placeKind, std::string_view clientName);

// The system folder that file operations must never touch: "/usr/lib".
std::string SystemDirectory();

// Whether file operations may work on the path. False for an empty path, for
// the system folder (letter case ignored, as stored paths may be upper-cased)
// and for a drive root: "/" here, and the forms "X:\" and "X:" (any letter)
// that paths stored by the accounting application carry. Trailing "/", "."
// and ".." parts do not disguise a refused folder.
bool IsSafeFolder(const std::filesystem::path& path);

// Deletes (operation 3) or renames (operation 4, to target) a file or folder.
// Folders are deleted with everything in them; symbolic links are removed,
// never followed, so nothing outside the path is touched. The last part of the
// path may hold the wildcards "*" and "?" (deleting "folder/DATA.*" deletes
// the data set's files) when no entry of that exact name exists. A target
// without a folder names the new name in the same folder; an existing target
// is never replaced.
// An unsafe path (IsSafeFolder) is refused with an error message and false.
// A failure of the operation itself is shown as an error message only when
// showErrors is set. There is no recycle bin: allowUndo is accepted and the
// deletion is final. Any other operation number returns false.
// Not called by the programs; kept for deleting and renaming data sets in the data maintenance.
bool ShDelete(const std::filesystem::path& path, int operation, bool allowUndo, bool showErrors,
              const std::filesystem::path& target = {});

// Moves (operation 1) or copies (operation 2) a file or folder, with its
// contents, without asking: existing files are replaced and missing folders
// are created. The source's last part may hold wildcards ("*", "?"); the
// matching entries then go into the target folder. A single source goes into
// the target when the target is an existing folder or ends in "/", else it
// takes the target's name. A move across file systems copies and then
// deletes the source. When either path is unsafe (IsSafeFolder) an error
// message is shown and false returned; failures are shown as error messages.
// Any other operation number returns false.
// Not called by the programs; kept for copying and moving data sets in the data maintenance.
bool ShCopyMove(const std::filesystem::path& source, const std::filesystem::path& target, int operation);

// Copies one file onto target, replacing an existing file. False when the
// source is not a file or the copy fails; nothing is shown.
// Not called by the programs; kept for copying data sets in the data maintenance.
bool CopyFileTo(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace zr::startup
