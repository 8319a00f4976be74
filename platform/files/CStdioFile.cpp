// platform/files/CStdioFile.cpp: buffered line reading over the system's file calls; lines are
// handed out where they lie in the buffer.
#include "platform/files/CStdioFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The system copies a read fastest into whole pages of memory.
constexpr std::size_t kPage = 4096;

std::size_t RoundUpToPage(std::size_t size) {
    return (size + kPage - 1) / kPage * kPage;
}

// Room for the unfinished line a chunk may end in, so lines of usual length never make the buffer
// grow.
constexpr std::size_t kRoomForUnfinishedLine = 16 * kPage;

}  // namespace

CStdioFile::PageBuffer::PageBuffer(std::size_t size)
    : storage(new char[size + kPage - 1]), capacity(size) {
    auto address = reinterpret_cast<std::uintptr_t>(storage.get());
    data = storage.get() + (RoundUpToPage(address) - address);
}

CStdioFile::~CStdioFile() {
    Close();
}

BOOL CStdioFile::Open(const char* fileName, unsigned /*openFlags*/) {
    Close();
    sysfile::Handle file = sysfile::OpenForReading(fileName);
    if (file == sysfile::kNoHandle) {
        m_lastError = sysfile::LastError();
        return FALSE;
    }
    return Attach(file, true);
}

BOOL CStdioFile::OpenStandardInput() {
    Close();
    return Attach(sysfile::StandardInput(), false);
}

std::size_t CStdioFile::UsualCapacity() const {
    return kRoomForUnfinishedLine + m_chunkSize + kLinePadding;
}

BOOL CStdioFile::Attach(sysfile::Handle file, bool owned) {
    m_file = file;
    m_ownsFile = owned;
    m_atEnd = false;
    m_problem = Problem::None;
    m_lastError = {};
    m_bytesRead = 0;
    if (!sysfile::InfoOf(file, m_opened)) {
        // A file the system will not describe may be any file, the output named too: a regular
        // file of unknown identity, which nothing may be written over. Only a handle that is no
        // file at all is something else.
        m_opened = sysfile::Info{};
        m_opened.kind = sysfile::IsBadHandle(sysfile::LastError()) ? sysfile::Kind::Other
                                                                   : sysfile::Kind::Regular;
    }
    m_buffer = PageBuffer(UsualCapacity());
    std::memset(m_buffer.data, 0, kLinePadding);
    m_begin = m_searched = m_end = 0;
    m_startOffset = 0;
    if (m_opened.kind == sysfile::Kind::Regular) {
        m_startOffset = std::max<std::int64_t>(0, sysfile::CurrentOffset(file));
    }
    return TRUE;
}

void CStdioFile::Close() {
    if (m_file != sysfile::kNoHandle && m_ownsFile) {
        sysfile::Close(m_file);
    }
    m_file = sysfile::kNoHandle;
    m_ownsFile = false;
    m_buffer = {};
    m_begin = m_searched = m_end = 0;
}

// A file another program cut short, rewrote or appended to while we read it would give a copy
// that is neither the old log nor the new one, and so would reads that ended early (a network or
// FUSE file system): at its end, a regular file must be as it was when opened, and every byte of
// it read (from where a standard input given part-read began). The change time catches an edit
// whose modification time was set back.
BOOL CStdioFile::CheckWholeFileRead() {
    if (m_opened.kind != sysfile::Kind::Regular || !m_opened.identity.known) {
        return FALSE;
    }
    sysfile::Info now;
    if (!sysfile::InfoOf(m_file, now)) {
        m_lastError = sysfile::LastError();
        return Fail(Problem::System);
    }
    if (now.size != m_opened.size || now.modified != m_opened.modified ||
        now.changed != m_opened.changed) {
        return Fail(Problem::Changed);
    }
    return m_bytesRead != m_opened.size - m_startOffset ? Fail(Problem::SizeDiffers) : FALSE;
}

BOOL CStdioFile::Fail(Problem problem) {
    m_problem = problem;
    return FALSE;
}

// The bytes not yet returned go to the front, ending on a page boundary, so the next read starts
// on one.
void CStdioFile::MoveUnreturnedBeforePage() {
    std::size_t pending = m_end - m_begin;
    std::size_t front = RoundUpToPage(pending) - pending;
    if (m_begin != front) {
        std::memmove(m_buffer.data + front, m_buffer.data + m_begin, pending);
        m_searched = m_searched - m_begin + front;
        m_begin = front;
        m_end = front + pending;
    }
}

// Room for `extra` bytes after the bytes not yet returned, which move to just before a page
// boundary.
void CStdioFile::MakeRoom(std::size_t extra) {
    std::size_t needed = RoundUpToPage(m_end - m_begin) + extra + kLinePadding;
    if (m_buffer.capacity < needed) {
        // Doubling, so a long line is moved a few times, not once per chunk.
        Reallocate(std::max(needed, 2 * m_buffer.capacity));
    } else if (m_buffer.capacity > UsualCapacity() && needed <= UsualCapacity()) {
        // A buffer a long line grew is let go once the line is handed out.
        Reallocate(UsualCapacity());
    }
    MoveUnreturnedBeforePage();
}

// The bytes not yet returned go straight to where MoveUnreturnedBeforePage would put them, so a
// long line is copied once per growth, not twice.
void CStdioFile::Reallocate(std::size_t capacity) {
    PageBuffer replacement(capacity);
    std::size_t pending = m_end - m_begin;
    std::size_t front = RoundUpToPage(pending) - pending;
    std::memcpy(replacement.data + front, m_buffer.data + m_begin, pending);
    m_searched = m_searched - m_begin + front;
    m_begin = front;
    m_end = front + pending;
    m_buffer = std::move(replacement);
}

// Reads the next chunk after the bytes not yet returned; false, with the system's error, when
// the read failed.
bool CStdioFile::ReadMore() {
    MakeRoom(m_chunkSize);
    long got = sysfile::ReadSome(m_file, m_buffer.data + m_end, m_chunkSize);
    if (got < 0) {
        m_lastError = sysfile::LastError();
        return false;
    }
    m_end += static_cast<std::size_t>(got);
    std::memset(m_buffer.data + m_end, 0, kLinePadding);
    m_bytesRead += got;
    m_atEnd = got == 0;
    return true;
}

bool CStdioFile::LineFeedAfterSearched(Search search, std::size_t& lineFeed) const {
    if (search == Search::FirstLineFeed) {
        const char* from = m_buffer.data + m_searched;
        const void* found = std::memchr(from, '\n', m_end - m_searched);
        if (found == nullptr) {
            return false;
        }
        lineFeed = static_cast<std::size_t>(static_cast<const char*>(found) - m_buffer.data);
        return true;
    }
    for (std::size_t at = m_end; at > m_searched; --at) {
        if (m_buffer.data[at - 1] == '\n') {
            lineFeed = at - 1;
            return true;
        }
    }
    return false;
}

// The one refill loop of both readers: searches what is read and not yet searched, and reads
// more until a line feed turns up, the input ends or reading fails.
CStdioFile::Found CStdioFile::FindLineEnd(Search search, std::size_t& lineFeed) {
    for (;;) {
        if (LineFeedAfterSearched(search, lineFeed)) {
            return Found::LineFeed;
        }
        m_searched = m_end;
        // Memory stays bounded by the longest line: a file of one endless line (a device, a
        // binary file by mistake) stops here instead of filling it. (One byte more than the
        // longest line may be its CR.)
        if (m_end - m_begin > kMaxLineLength + 1) {
            Fail(Problem::LineTooLong);
            return Found::Failed;
        }
        if (m_atEnd) {
            return Found::AtEnd;
        }
        if (!ReadMore()) {
            Fail(Problem::System);
            return Found::Failed;
        }
    }
}

BOOL CStdioFile::TakeLine(std::size_t end, std::size_t next, LineView& line) {
    if (end - m_begin > kMaxLineLength) {
        return Fail(Problem::LineTooLong);
    }
    line.data = m_buffer.data + m_begin;
    line.size = end - m_begin;
    m_begin = m_searched = next;
    return TRUE;
}

BOOL CStdioFile::ReadLine(LineView& line) {
    if (m_file == sysfile::kNoHandle || ReadFailed()) {
        return FALSE;
    }
    std::size_t lineFeed = 0;
    switch (FindLineEnd(Search::FirstLineFeed, lineFeed)) {
        case Found::LineFeed: {
            bool crBefore = lineFeed > m_begin && m_buffer.data[lineFeed - 1] == '\r';
            return TakeLine(crBefore ? lineFeed - 1 : lineFeed, lineFeed + 1, line);
        }
        case Found::AtEnd:
            return m_end > m_begin ? TakeLine(m_end, m_end, line) : CheckWholeFileRead();
        case Found::Failed:
            break;
    }
    return FALSE;
}

BOOL CStdioFile::TakeLines(std::size_t end, LineBlock& block) {
    // Every line but the first lies in one chunk; the first may have grown across several.
    const void* lineFeed = std::memchr(m_buffer.data + m_searched, '\n', end - m_searched);
    std::size_t firstEnd =
        lineFeed != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - m_buffer.data)
            : end;
    std::size_t firstLength = firstEnd - m_begin;
    if (lineFeed != nullptr && firstLength > 0 && m_buffer.data[firstEnd - 1] == '\r') {
        --firstLength;  // the CR goes with the line end
    }
    if (firstLength > kMaxLineLength) {
        return Fail(Problem::LineTooLong);
    }
    block.data = m_buffer.data + m_begin;
    block.size = end - m_begin;
    m_begin = m_searched = end;
    return TRUE;
}

BOOL CStdioFile::ReadLines(LineBlock& block) {
    if (m_file == sysfile::kNoHandle || ReadFailed()) {
        return FALSE;
    }
    std::size_t lineFeed = 0;
    switch (FindLineEnd(Search::LastLineFeed, lineFeed)) {
        case Found::LineFeed:
            return TakeLines(lineFeed + 1, block);
        case Found::AtEnd:
            return m_end > m_begin ? TakeLines(m_end, block) : CheckWholeFileRead();
        case Found::Failed:
            break;
    }
    return FALSE;
}

BOOL CStdioFile::ReadString(CString& line) {
    LineView view;
    if (!ReadLine(view)) {
        line.Empty();
        return FALSE;
    }
    line.Buffer().assign(view.data, view.size);
    return TRUE;
}
