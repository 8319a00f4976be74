// platform/files/RawFile.cpp: POSIX and Windows C runtime versions of the raw file calls.
#include "platform/files/RawFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace rawfile {

#ifdef _WIN32

namespace {

// Only disk files get an identity, the volume serial number and the 64-bit file index joined from
// its high and low halves; a pipe, a console or a failed lookup gives the default, unknown
// identity.
FileIdentity IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info)) {
        return {};
    }
    std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return {true, info.dwVolumeSerialNumber, index};
}

// Maps the C runtime descriptor to the system handle behind it.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

// Others may read along, but none may write while we read: an export still being written is
// refused rather than half read.
int OpenForReading(const char* path) {
    // _O_BINARY keeps CR LF pairs and 0x1A bytes as they are, and _O_NOINHERIT keeps child
    // processes from inheriting the descriptor.
    return _sopen(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR);
}

// No truncating flag: an existing file keeps its bytes until Truncate is called. Others may open
// it meanwhile.
int OpenForWriting(const char* path) {
    return _sopen(path, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE);
}

// Binary mode stops the C runtime translating line ends, as on standard output.
void UseBinaryMode(int fd) {
    _setmode(fd, _O_BINARY);
}

// The count is capped at INT_MAX so that the int result can hold it; a larger request just becomes
// a short read.
long ReadSome(int fd, char* buffer, std::size_t capacity) {
    unsigned chunk = capacity > INT_MAX ? INT_MAX : static_cast<unsigned>(capacity);
    return _read(fd, buffer, chunk);
}

long WriteSome(int fd, const char* data, std::size_t size) {
    unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}

// True only when the resulting offset is exactly the one asked for.
bool SeekTo(int fd, std::int64_t offset) {
    return _lseeki64(fd, offset, SEEK_SET) == offset;
}

// -1 when the descriptor cannot seek, as for a pipe.
std::int64_t CurrentOffset(int fd) {
    return _lseeki64(fd, 0, SEEK_CUR);
}

bool Truncate(int fd) {
    return _chsize(fd, 0) == 0;
}

bool Close(int fd) {
    return _close(fd) == 0;
}

bool IsRegularFile(int fd) {
    return GetFileType(HandleOf(fd)) == FILE_TYPE_DISK;
}

FileIdentity IdentityOf(int fd) {
    return IdentityOfHandle(HandleOf(fd));
}

FileIdentity IdentityOfPath(const char* path) {
    // Opening for no access at all reads the identity without disturbing other openers.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileIdentity identity = IdentityOfHandle(handle);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return identity;
}

bool Remove(const char* path) {
    return _unlink(path) == 0;
}

#else

namespace {

FileIdentity IdentityOfStat(const struct stat& info) {
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

// Unlike the Windows version, other writers are not shut out; O_CLOEXEC keeps the descriptor from
// passing to programs started with exec.
int OpenForReading(const char* path) {
    return open(path, O_RDONLY | O_CLOEXEC);
}

int OpenForWriting(const char* path) {
    // The mode 0666 is narrowed by the process's umask. As on Windows, an existing file is not
    // truncated here.
    return open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

// POSIX draws no line between text and binary modes.
void UseBinaryMode(int /*fd*/) {}

// A read interrupted by a signal (EINTR) is retried; any other failure returns -1 with errno set,
// and 0 means the end of the input.
long ReadSome(int fd, char* buffer, std::size_t capacity) {
    for (;;) {
        ssize_t got = read(fd, buffer, capacity);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

// Interrupted writes are retried the same way; a partial write count is returned as it is.
long WriteSome(int fd, const char* data, std::size_t size) {
    for (;;) {
        ssize_t written = write(fd, data, size);
        if (written >= 0 || errno != EINTR) {
            return static_cast<long>(written);
        }
    }
}

bool SeekTo(int fd, std::int64_t offset) {
    return lseek(fd, offset, SEEK_SET) == offset;
}

std::int64_t CurrentOffset(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

bool Truncate(int fd) {
    return ftruncate(fd, 0) == 0;
}

bool Close(int fd) {
    return close(fd) == 0;
}

bool IsRegularFile(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Only a regular file gets an identity, the device and inode pair.
FileIdentity IdentityOf(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return IdentityOfStat(info);
}

// stat follows symbolic links, so this is the identity of the file a link leads to; a missing or
// non-regular path gives the unknown identity.
FileIdentity IdentityOfPath(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return IdentityOfStat(info);
}

bool Remove(const char* path) {
    return unlink(path) == 0;
}

#endif

// Partial writes are continued until every byte is out: 10 bytes written as 6, then 4, return
// true.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        long written = WriteSome(fd, data, size);
        // On a negative result errno still holds the failed write's reason.
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;  // a write that makes no progress: the device is full
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace rawfile
