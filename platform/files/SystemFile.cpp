// platform/files/SystemFile.cpp: the file calls over POSIX, or over Win32 with UTF-16 names.
#include "platform/files/SystemFile.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/files/Utf16.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>
#endif

namespace sysfile {

bool MayBeTheSameFile(const Info& a, const Info& b) {
    if (a.kind != Kind::Regular || b.kind != Kind::Regular) {
        return false;
    }
    return !a.identity.known || !b.identity.known || a.identity == b.identity;
}

bool WriteAll(Handle file, const char* data, std::size_t size) {
    while (size > 0) {
        long written = WriteSome(file, data, size);
        if (written < 0) {
            return false;
        }
        if (written == 0) {
            return false;  // LastError() says why: a write that makes no progress fails
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

#ifdef _WIN32

namespace {

// Windows has no code of its own for "that name is a folder" before Windows 8: ours is marked,
// as the system leaves codes with bit 29 set to applications.
constexpr DWORD kIsADirectory = 0x20000000 | 1;

std::wstring Wide(const std::string& path) {
    std::u16string wide = Utf16FromUtf8(path);
    return std::wstring(wide.begin(), wide.end());
}

// Others may read along; a file we read may not be written meanwhile, one we write may be
// deleted (by our own Ctrl-C handler) while open.
constexpr DWORD kShareWhileReading = FILE_SHARE_READ;
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition,
            DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file =
        CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
    return file == INVALID_HANDLE_VALUE ? kNoHandle : file;
}

}  // namespace

const Handle kNoHandle = nullptr;

Error LastError() {
    return {GetLastError()};
}

std::string Describe(Error error) {
    if (error.code == kIsADirectory) {
        return "Is a directory";
    }
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error.code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "error " + std::to_string(error.code);
    }
    std::u16string wide(text, text + length);
    LocalFree(text);
    // The system ends its texts with a full stop and a line end; ours go inside a sentence.
    while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ' ||
                             wide.back() == u'.')) {
        wide.pop_back();
    }
    return Utf8FromUtf16(wide);
}

bool IsNotFound(Error error) {
    return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

bool IsAlreadyThere(Error error) {
    return error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS;
}

bool IsBadHandle(Error error) {
    return error.code == ERROR_INVALID_HANDLE;
}

Error IsADirectoryError() {
    return {kIsADirectory};
}

Error NoSpaceError() {
    return {ERROR_DISK_FULL};
}

Error AccessDeniedError() {
    return {ERROR_ACCESS_DENIED};
}

Handle OpenForReading(const std::string& path) {
    return Open(path, GENERIC_READ, kShareWhileReading, OPEN_EXISTING);
}

Handle OpenExistingForWriting(const std::string& path) {
    return Open(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING);
}

Handle CreateNew(const std::string& path) {
    return Open(path, GENERIC_WRITE, kShareWhileWriting, CREATE_NEW);
}

Handle StandardInput() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

Handle StandardOutput() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

long ReadSome(Handle file, char* buffer, std::size_t capacity) {
    DWORD chunk = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (!ReadFile(file, buffer, chunk, &got, nullptr)) {
        // The writer of a pipe has closed it: that is its end, not a failure.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<long>(got);
}

long WriteSome(Handle file, const char* data, std::size_t size) {
    DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
        return -1;
    }
    if (written == 0 && chunk > 0) {
        SetLastError(ERROR_DISK_FULL);
    }
    return static_cast<long>(written);
}

bool SeekTo(Handle file, std::int64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != FALSE;
}

std::int64_t CurrentOffset(Handle file) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    return SetFilePointerEx(file, zero, &position, FILE_CURRENT) ? position.QuadPart : -1;
}

bool Close(Handle file) {
    return CloseHandle(file) != FALSE;
}

bool InfoOf(Handle file, Info& info) {
    info = Info{};
    SetLastError(NO_ERROR);
    DWORD type = GetFileType(file);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return false;
    }
    info.kind = type == FILE_TYPE_CHAR   ? Kind::Device
                : type == FILE_TYPE_PIPE ? Kind::Pipe
                : type == FILE_TYPE_DISK ? Kind::Regular
                                         : Kind::Other;
    BY_HANDLE_FILE_INFORMATION information;
    if (info.kind != Kind::Regular || !GetFileInformationByHandle(file, &information)) {
        // A disk file the system will not describe (Wine's handles from a Unix shell) stays a
        // regular file of unknown identity: it may be any file, the input included.
        return true;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        info.kind = Kind::Directory;
    }
    info.identity = {true, information.dwVolumeSerialNumber,
                     (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    info.size = static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) |
                                          information.nFileSizeLow);
    info.modified = static_cast<std::int64_t>(
        (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool InfoOfPath(const std::string& path, Info& info) {
    // No access at all: the file's identity without disturbing whoever has it open. Folders
    // open only with backup semantics.
    Handle file = Open(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (file == kNoHandle) {
        info = Info{};
        return IsNotFound(LastError());
    }
    bool known = InfoOf(file, info);
    CloseHandle(file);
    return known;
}

bool MayWrite(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void SetFinalPermissions(Handle /*file*/, const Info& /*replaced*/) {}

bool Sync(Handle file) {
    return FlushFileBuffers(file) != FALSE;
}

bool SyncFolderOf(const std::string& /*path*/) {
    return true;
}

std::string FollowLinks(const std::string& path) {
    return path;
}

bool Replace(const std::string& from, const std::string& to) {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool Remove(const std::string& path) {
    return DeleteFileW(Wide(path).c_str()) != FALSE;
}

#else

namespace {

Kind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return Kind::Regular;
    }
    if (S_ISDIR(mode)) {
        return Kind::Directory;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return Kind::Device;
    }
    if (S_ISFIFO(mode)) {
        return Kind::Pipe;
    }
    return Kind::Other;
}

std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

void FillInfo(const struct stat& status, Info& info) {
    info.kind = KindOf(status.st_mode);
    if (info.kind == Kind::Regular) {
        info.identity = {true, static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino)};
    }
    info.size = static_cast<std::int64_t>(status.st_size);
#ifdef __APPLE__
    info.modified = Nanoseconds(status.st_mtimespec);
    info.changed = Nanoseconds(status.st_ctimespec);
#else
    info.modified = Nanoseconds(status.st_mtim);
    info.changed = Nanoseconds(status.st_ctim);
#endif
    info.permissions = static_cast<unsigned>(status.st_mode & 07777);
}

}  // namespace

const Handle kNoHandle = -1;

Error LastError() {
    return {static_cast<unsigned long>(errno)};
}

std::string Describe(Error error) {
    return std::strerror(static_cast<int>(error.code));
}

bool IsNotFound(Error error) {
    return error.code == ENOENT || error.code == ENOTDIR;
}

bool IsAlreadyThere(Error error) {
    return error.code == EEXIST;
}

bool IsBadHandle(Error error) {
    return error.code == EBADF;
}

Error IsADirectoryError() {
    return {EISDIR};
}

Error NoSpaceError() {
    return {ENOSPC};
}

Error AccessDeniedError() {
    return {EACCES};
}

Handle OpenForReading(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

Handle OpenExistingForWriting(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

Handle CreateNew(const std::string& path) {
    // Owner-only until complete: a private log's replacement is never readable by others, not
    // even for a moment. SetFinalPermissions widens it.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

Handle StandardInput() {
    return STDIN_FILENO;
}

Handle StandardOutput() {
    return STDOUT_FILENO;
}

long ReadSome(Handle file, char* buffer, std::size_t capacity) {
    for (;;) {
        ssize_t got = read(file, buffer, capacity > SSIZE_MAX ? SSIZE_MAX : capacity);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

long WriteSome(Handle file, const char* data, std::size_t size) {
    for (;;) {
        ssize_t written = write(file, data, size > SSIZE_MAX ? SSIZE_MAX : size);
        if (written >= 0 || errno != EINTR) {
            if (written == 0 && size > 0) {
                errno = ENOSPC;
            }
            return static_cast<long>(written);
        }
    }
}

bool SeekTo(Handle file, std::int64_t offset) {
    return lseek(file, offset, SEEK_SET) == offset;
}

std::int64_t CurrentOffset(Handle file) {
    return lseek(file, 0, SEEK_CUR);
}

bool Close(Handle file) {
    return close(file) == 0;
}

bool InfoOf(Handle file, Info& info) {
    info = Info{};
    struct stat status;
    if (fstat(file, &status) != 0) {
        return false;
    }
    FillInfo(status, info);
    return true;
}

bool InfoOfPath(const std::string& path, Info& info) {
    info = Info{};
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        return IsNotFound(LastError());
    }
    FillInfo(status, info);
    return true;
}

bool MayWrite(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

// A failure leaves the file owner-only, which loses nothing: it is not reported.
void SetFinalPermissions(Handle file, const Info& replaced) {
    mode_t mode;
    if (replaced.kind == Kind::Regular) {
        mode = static_cast<mode_t>(replaced.permissions);
    } else {
        // The umask can only be read by setting it; the process has one thread.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(file, mode);
}

bool Sync(Handle file) {
#ifdef __APPLE__
    return fsync(file) == 0;
#else
    return fdatasync(file) == 0;
#endif
}

bool SyncFolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        return false;
    }
    // Some file systems cannot sync a folder, and say so: nothing more can be done there.
    bool synced = fsync(handle) == 0 || errno == EINVAL || errno == ENOTSUP;
    int error = errno;
    close(handle);
    errno = error;
    return synced;
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    // As the system does: a chain of more than 40 links is taken as a loop, and left to fail.
    for (int hop = 0; hop < 40; ++hop) {
        std::vector<char> target(PATH_MAX + 1);
        ssize_t length = readlink(current.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            return current;
        }
        std::string next(target.data(), static_cast<std::size_t>(length));
        std::size_t slash = current.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) {
            next = current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    return current;
}

bool Replace(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool Remove(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

#endif

}  // namespace sysfile
