// platform/files/SystemFile.h: the few unbuffered file calls our file classes need, over POSIX
// or Win32, with names in UTF-8 and failures in the system's own codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sysfile {

#ifdef _WIN32
using Handle = void*;  // a HANDLE
#else
using Handle = int;  // a file descriptor
#endif
extern const Handle kNoHandle;

// Why a call failed, in the system's own terms: errno on POSIX, GetLastError() on Windows.
struct Error {
    unsigned long code = 0;
};
// The error of the last failed call of this thread.
Error LastError();
// The system's wording of `error`, in UTF-8.
std::string Describe(Error error);
// The name, or a folder on its way, does not exist.
bool IsNotFound(Error error);
// Something of that name exists already.
bool IsAlreadyThere(Error error);
// The handle is not an open file at all (a standard stream the process was started without).
bool IsBadHandle(Error error);
// The errors our own checks report, worded as the system words them.
Error IsADirectoryError();
Error NoSpaceError();
Error AccessDeniedError();

// Which ordinary file a handle or a name refers to: links and other names of one file compare
// equal. An unknown identity equals nothing.
struct Identity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;

    friend bool operator==(const Identity& a, const Identity& b) {
        return a.known && b.known && a.device == b.device && a.index == b.index;
    }
    friend bool operator!=(const Identity& a, const Identity& b) { return !(a == b); }
};

enum class Kind { Missing, Regular, Directory, Device, Pipe, Other };

struct Info {
    Kind kind = Kind::Missing;
    Identity identity;  // for regular files, when the system tells
    std::int64_t size = 0;
    std::int64_t modified = 0;  // in the system's own units: only compared
    // When the file's bytes or attributes last changed, which no program can set back (POSIX's
    // change time; 0 on Windows). Only compared.
    std::int64_t changed = 0;
    unsigned permissions = 0;  // POSIX mode bits; 0 on Windows
};

// Whether two files may be one: a pipe or a device is never the same as a regular file, but two
// regular files are unless both identities are known and differ.
bool MayBeTheSameFile(const Info& a, const Info& b);

// Opens for reading. On Windows others may read along but none may write meanwhile.
Handle OpenForReading(const std::string& path);
// Opens an existing file, device or pipe for writing, without creating or truncating it.
Handle OpenExistingForWriting(const std::string& path);
// Creates `path`, failing when anything of that name exists, readable and writable by its owner
// alone (POSIX). On Windows others may read it but not write it, and it may be deleted while open.
Handle CreateNew(const std::string& path);
Handle StandardInput();
Handle StandardOutput();

// A count of bytes, 0 at the end, or -1. An interrupted call is retried.
long ReadSome(Handle file, char* buffer, std::size_t capacity);
long WriteSome(Handle file, const char* data, std::size_t size);
bool WriteAll(Handle file, const char* data, std::size_t size);
bool SeekTo(Handle file, std::int64_t offset);
std::int64_t CurrentOffset(Handle file);
bool Close(Handle file);

bool InfoOf(Handle file, Info& info);
// Follows links; Kind::Missing when nothing has that name (false only for other failures).
bool InfoOfPath(const std::string& path, Info& info);
// True when this process may write the existing file `path`.
bool MayWrite(const std::string& path);
// Gives a file made to replace `replaced` its permission bits, or, when there was none, the
// mode a newly created file gets (0666 less the umask). POSIX; nothing on Windows.
void SetFinalPermissions(Handle file, const Info& replaced);
// Writes the file's bytes through to the disk: fdatasync, or FlushFileBuffers on Windows.
bool Sync(Handle file);
// Writes through the folder that holds `path`, so a name just given in it survives a power cut
// (POSIX; Windows writes a replacing move through as it makes it). True where a file system
// cannot sync a folder.
bool SyncFolderOf(const std::string& path);

// The file a name finally leads to: `path` itself, or where its chain of symbolic links ends.
std::string FollowLinks(const std::string& path);
// Puts `from` in place of `to` in one step: rename(2), or MoveFileExW replacing and writing
// through on Windows.
bool Replace(const std::string& from, const std::string& to);
bool Remove(const std::string& path);

}  // namespace sysfile
