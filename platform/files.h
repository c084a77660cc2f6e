#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>

namespace zr::platform {

// Replaces the file with the given bytes only once they are completely on disk:
// written to a hidden temporary file ".NAME.XXXXXX" in the same folder (for a
// name too long for that, the name cut short and marked with a checksum of
// the whole name), flushed, then renamed over the target. A symbolic link is
// written through: the file it points to is replaced in its own folder,
// keeping its permissions, owner and group (the owner only when the writer
// is root: no other user can give a file away; the group when it is one of
// the writer's), and the link stays. A link on the way, in the folders or
// at the end, that another user planted in a sticky folder everyone may
// write into (such as /tmp) is not followed, nor is a file another user
// left there replaced (see UntrustedOnTheWay). Temporary files of the same
// name that an earlier writer left when it was killed are removed first (see
// RemoveStaleTemporaries). On failure the old file is untouched, no
// temporary file is left and std::runtime_error is thrown.
//
// Two environment variables exist for the fault tests only and are read here,
// at the lowest file layer; each names the one file it applies to, so the
// settings files written on the way are not affected:
//   ZR_TEST_PAUSE_BEFORE_RENAME=NAME:ms  once the temporary file of NAME is
//                                        complete and flushed, waits that long
//                                        before the rename, so a test can kill
//                                        the writer in between;
//   ZR_TEST_WRITE_LIMIT=NAME:bytes       fails the write of NAME with "no
//                                        space left on device" beyond that many
//                                        bytes, for a machine where a test
//                                        cannot mount a small file system to
//                                        fill.
//
// stillWanted, when given, is asked once more just before the rename: a run
// stopped while its file was being prepared (a termination request, the
// cancel button) puts no file in place. It answers false and the write ends
// with EWriteWithdrawn, the temporary file removed and the old file untouched.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     const std::function<bool()>& stillWanted = {});

// The write was withdrawn before its file was put in place (see
// WriteFileAtomic, AbandonWrites): nothing was replaced.
class EWriteWithdrawn : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// For a process that gives up its work and ends at once (a server that
// stopped answering holds its threads): removes the temporary files of the
// writes in progress and withdraws every write from here on, so that no file
// is put in place afterwards. Waits for a rename under way, but not for long
// (a rename on a network folder may hang as well). Any thread.
void AbandonWrites() noexcept;

// The file a write of path replaces: symbolic links followed to their final
// target (which need not exist yet), absolute, without "." and "..". The
// walk stops at a link UntrustedOnTheWay names.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// The first entry on the way to the file a write of path replaces that the
// write refuses, else empty: a symbolic link, or the existing file at the
// end, in a sticky folder everyone may write into (such as /tmp) that
// belongs neither to this user nor to the folder's owner. The kernel keeps
// the same rule for links with fs.protected_symlinks, and for files opened
// there with fs.protected_regular: another user may have planted it so that
// the write replaces a file of the writer's, or hands the written data to
// them.
std::filesystem::path UntrustedOnTheWay(const std::filesystem::path& path);

// Removes the hidden temporary files (".NAME.XXXXXX") beside the file that a
// writer of it left when it was killed between writing and renaming: only
// files of that exact naming pattern, regular files, older than this process and not locked
// by a writer still at work (a writer holds a lock on its temporary file until
// the rename). Anything else in the folder is left alone.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// The whole file as bytes; std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Appends the bytes to the file, creating it when missing; false on failure.
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zr::platform

namespace zr::platform {

// A stored path with "\" separators in the "/" form of this platform. The text
// is Shift_JIS: a 0x5C that is the second byte of a double-byte character (as
// in "ソ") is part of that character and stays.
std::string SjisPathToSlashes(std::string_view path);

// Paths travel in two forms. The file system names files by bytes, and on
// this desktop those bytes are UTF-8, whatever LANG says at run time. The
// accounting system keeps paths as Shift_JIS text (the settings files, the
// system database's data list, the status files), and the data module works
// with that text. These two functions are the only crossings between the
// forms.

// The file-system path of a path kept as Shift_JIS text ("/"-separated). Each
// part becomes its UTF-8 form, unless that form does not exist on disk while
// the part's raw bytes do (a folder copied from another system without
// converting its name, or a path kept by an older version in the file
// system's form): then the raw bytes, so that the folder is still found.
std::filesystem::path SjisToFsPath(std::string_view sjis);

// The Shift_JIS text to keep for a file-system path. A part that is not
// UTF-8 but valid Shift_JIS (raw bytes, see above) is kept as it is. Nothing
// when a part has a character without a code page 932 form, or is neither
// UTF-8 nor Shift_JIS: such a path cannot be kept for the accounting system.
std::optional<std::string> FsPathToSjis(const std::filesystem::path& path);

}  // namespace zr::platform
