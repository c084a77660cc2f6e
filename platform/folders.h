#pragma once

#include <filesystem>
#include <string>

namespace zr::platform {

// The all-users application-data folder: ZR_COMMON_APPDATA when set, else
// $XDG_DATA_HOME, else ~/.local/share. Empty when none can be determined.
std::filesystem::path CommonAppDataFolder();
// The user's own application-data folder: $XDG_DATA_HOME or ~/.local/share.
std::filesystem::path UserAppDataFolder();
// The user's documents folder (XDG documents folder, else the home folder);
// empty when neither is known.
std::filesystem::path DocumentsFolder();
// The user's desktop folder (XDG desktop folder, else ~/Desktop); empty when unknown.
// Not called by the programs; kept for the desktop a save dialog offers (startup::SpecialFolder).
std::filesystem::path DesktopFolder();
// The system folder: /usr/lib. Its "drive root" is "/".
std::filesystem::path SystemFolder();
std::filesystem::path SystemDriveRoot();
// Folder of the running executable (from /proc/self/exe).
std::filesystem::path ProgramFolder();
// File name of the running executable.
std::string ProgramFileName();
// The folder named by $TEMP when it exists, else empty.
std::filesystem::path TempFolderFromEnv();
// Per-user runtime folder of this program family for its locks and caller
// sockets: $XDG_RUNTIME_DIR/zeltor-rendo when the session folder is the
// user's own and no one else may write into it, else
// ${TMPDIR:-/tmp}/zeltor-rendo-<uid> (mode 0700, the user's own); created when
// missing. std::runtime_error when the per-user folder cannot be made or is
// not the user's own.
std::filesystem::path RuntimeFolder();

// The computer's host name; empty when it cannot be read.
std::string HostName();
// The log-on name of the current user (passwd entry); empty on failure.
std::string LoginUserName();

}  // namespace zr::platform
