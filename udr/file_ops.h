#pragma once

// The file and folder operations the database server runs for the program
// (the procedures FILEOPERATION and DIRECTORYTEST of the system database),
// confined to the server's data roots.
//
// Every path must be absolute, written with "/", free of ".." steps, and lie
// in one of the data roots. The path is walked from the root one folder at a
// time with openat(O_NOFOLLOW): a symbolic link anywhere on the way, or as
// the file or folder acted on, is never followed, so nothing outside the root
// is read, written or removed even when someone swaps a folder for a link
// while the operation runs. A refused path answers false and touches nothing.

#include <string>
#include <string_view>
#include <vector>

namespace zr::udr {

// The name of the data-root file the library reads beside itself.
inline constexpr const char* kRootsFileName = "zr_fileop.conf";

// The data roots listed in a roots file's text: one absolute folder per line,
// blank lines and lines starting with "#" left out, trailing "/" and spaces
// dropped. "/" itself is never a root. Folders that do not exist are kept
// (the operations refuse them when they cannot be opened). A part of a root
// may hold the wildcards "*", "?" and "[...]" (as the shell matches one name,
// a leading "." only when written): "/srv/*/TaveloZaimu" makes every such
// folder a root. The folders a wildcard matched are walked like the rest of
// a path, never through a link.
std::vector<std::string> ParseRoots(std::string_view text);

// The data roots of the roots file at path; none when it cannot be read.
std::vector<std::string> ReadRoots(const std::string& path);

class FileOps {
public:
    explicit FileOps(std::vector<std::string> roots) : roots_(std::move(roots)) {}

    // A regular file is there (a link to one does not count).
    bool FileExists(std::string_view path) const;
    // Copies the regular file source onto target, replacing a regular file
    // of that name. The copy is written under a temporary name in the target's
    // folder, flushed to disk and then renamed into place, so the target is
    // either the old file or the whole copy. The target's folder must exist.
    bool CopyFile(std::string_view source, std::string_view target) const;
    // Deletes a regular file.
    bool DeleteFile(std::string_view path) const;
    // A folder is there.
    bool FolderExists(std::string_view path) const;
    // Creates the folder and its missing parents (mode 0770 less the
    // server's umask); true when the folder is there afterwards.
    bool MakeFolder(std::string_view path) const;
    // Removes the folder with everything in it. Links inside are removed as
    // links, their targets never touched; another file system mounted inside
    // is not entered (the removal then fails, leaving what remains). A data
    // root itself is never removed.
    bool RemoveFolder(std::string_view path) const;

    // Runs an operation by the name the procedures take ("FEXIST", "FCOPY",
    // "FDEL", "DEXIST", "MKDIR", "RMDIR", any case); false for any other.
    bool Run(std::string_view mode, std::string_view path1, std::string_view path2) const;

private:
    struct Place;
    bool Locate(std::string_view path, Place& place) const;

    std::vector<std::string> roots_;
};

}  // namespace zr::udr
