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

// Room for the unfinished line before a chunk read ahead: a line up to this long is copied once
// when the chunk after it arrives, a longer one as it grows.
constexpr std::size_t kRoomBeforeChunk = 16 * kPage;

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

// Room for a chunk after the unfinished line a chunk may end in, so lines of usual length never
// make a buffer grow.
std::size_t CStdioFile::UsualCapacity() const {
    return kRoomBeforeChunk + m_chunkSize + kLinePadding;
}

BOOL CStdioFile::Attach(sysfile::Handle file, bool owned) {
    m_file = file;
    m_ownsFile = owned;
    m_atEnd = false;
    m_problem = Problem::None;
    m_lastError = {};
    m_bytesRead = 0;
    if (!sysfile::InfoOf(file, m_opened)) {
        m_opened = sysfile::Info{};
        m_opened.kind = sysfile::Kind::Other;
    }
    m_buffer = PageBuffer(UsualCapacity());
    std::memset(m_buffer.data, 0, kLinePadding);
    m_begin = m_searched = m_end = 0;
    if (m_opened.kind == sysfile::Kind::Regular) {
        StartReadingAhead();
    }
    return TRUE;
}

// A regular file is read on a thread of its own, from the start, a chunk ahead of the lines
// handed out. Not a pipe or a device: a read there may wait for ever, and a thread waiting in one
// could not be ended. Without a thread, the file is read as it is needed.
void CStdioFile::StartReadingAhead() {
    auto ahead = std::make_unique<BackgroundRead>();
    if (!ahead->Running()) {
        return;
    }
    m_ahead = std::move(ahead);
    m_spare = PageBuffer(UsualCapacity());
    m_ahead->Start(m_file, m_spare.data + kRoomBeforeChunk, m_chunkSize);
}

void CStdioFile::Close() {
    // A read under way ends before its file and its buffer go.
    m_ahead.reset();
    m_spare = {};
    if (m_file != sysfile::kNoHandle && m_ownsFile) {
        sysfile::Close(m_file);
    }
    m_file = sysfile::kNoHandle;
    m_ownsFile = false;
    m_buffer = {};
    m_begin = m_searched = m_end = 0;
}

// A file another program cut short, rewrote or appended to while we read it would give a copy
// that is neither the old log nor the new one.
bool CStdioFile::ChangedSinceOpened() {
    sysfile::Info now;
    if (m_opened.kind != sysfile::Kind::Regular || !m_opened.identity.known ||
        !sysfile::InfoOf(m_file, now)) {
        return false;
    }
    return now.size != m_opened.size || now.modified != m_opened.modified;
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
        Grow(std::max(needed, 2 * m_buffer.capacity));
    }
    MoveUnreturnedBeforePage();
}

// Reads the next chunk after the bytes not yet returned; false, with the system's error, when
// the read failed.
bool CStdioFile::ReadMore() {
    // With a thread, a read is always under way until the end or a failure.
    long got = m_ahead ? TakeChunkReadAhead() : ReadChunkInPlace();
    if (got < 0) {
        return false;
    }
    m_end += static_cast<std::size_t>(got);
    std::memset(m_buffer.data + m_end, 0, kLinePadding);
    m_bytesRead += got;
    m_atEnd = got == 0;
    if (m_ahead && !m_atEnd) {
        m_ahead->Start(m_file, m_spare.data + kRoomBeforeChunk, m_chunkSize);
    }
    return true;
}

long CStdioFile::ReadChunkInPlace() {
    MakeRoom(m_chunkSize);
    long got = sysfile::ReadSome(m_file, m_buffer.data + m_end, m_chunkSize);
    if (got < 0) {
        m_lastError = sysfile::LastError();
    }
    return got;
}

// The chunk read ahead lies in the spare buffer after room for the unfinished line: the line is
// copied into that room and the buffers change places. A longer line takes a copy of the chunk
// instead.
long CStdioFile::TakeChunkReadAhead() {
    sysfile::Error error;
    long got = m_ahead->Finish(error);
    if (got < 0) {
        m_lastError = error;
    }
    if (got <= 0) {
        return got;
    }
    const char* chunk = m_spare.data + kRoomBeforeChunk;
    std::size_t pending = m_end - m_begin;
    if (pending > kRoomBeforeChunk) {
        MakeRoom(static_cast<std::size_t>(got));
        std::memcpy(m_buffer.data + m_end, chunk, static_cast<std::size_t>(got));
        return got;
    }
    std::size_t begin = kRoomBeforeChunk - pending;
    std::memcpy(m_spare.data + begin, m_buffer.data + m_begin, pending);
    m_searched = m_searched - m_begin + begin;
    m_begin = begin;
    m_end = kRoomBeforeChunk;
    std::swap(m_buffer, m_spare);
    if (m_spare.capacity > UsualCapacity()) {
        // A buffer a long line grew is let go, not kept beside the next one.
        m_spare = PageBuffer(UsualCapacity());
    }
    return got;
}

void CStdioFile::Grow(std::size_t capacity) {
    PageBuffer grown(capacity);
    std::memcpy(grown.data + m_begin, m_buffer.data + m_begin, m_end - m_begin);
    m_buffer = std::move(grown);
}

// Every byte read so far has been searched: reads more unless the line is already too long or
// the input is at its end.
CStdioFile::Refill CStdioFile::RefillAfterSearch() {
    m_searched = m_end;
    // Memory stays bounded by the longest line: a file of one endless line (a device, a binary
    // file by mistake) stops here instead of filling it. (One byte more than the longest line
    // may be its CR.)
    if (m_end - m_begin > kMaxLineLength + 1) {
        Fail(Problem::LineTooLong);
        return Refill::Failed;
    }
    if (m_atEnd) {
        return Refill::AtEnd;
    }
    if (!ReadMore()) {
        Fail(Problem::System);
        return Refill::Failed;
    }
    return Refill::Again;
}

// The end of the input, every line handed out: FALSE, and a failure if the file changed.
BOOL CStdioFile::NothingLeft() {
    return ChangedSinceOpened() ? Fail(Problem::Changed) : FALSE;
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
    for (;;) {
        const char* from = m_buffer.data + m_searched;
        if (const void* found = std::memchr(from, '\n', m_end - m_searched)) {
            std::size_t lineFeed =
                static_cast<std::size_t>(static_cast<const char*>(found) - m_buffer.data);
            bool crBefore = lineFeed > m_begin && m_buffer.data[lineFeed - 1] == '\r';
            return TakeLine(crBefore ? lineFeed - 1 : lineFeed, lineFeed + 1, line);
        }
        Refill refill = RefillAfterSearch();
        if (refill == Refill::Failed) {
            return FALSE;
        }
        if (refill == Refill::AtEnd) {
            return m_end > m_begin ? TakeLine(m_end, m_end, line) : NothingLeft();
        }
    }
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
    for (;;) {
        // The last LF of what is read: all lines up to it are whole.
        for (std::size_t at = m_end; at > m_searched; --at) {
            if (m_buffer.data[at - 1] == '\n') {
                return TakeLines(at, block);
            }
        }
        Refill refill = RefillAfterSearch();
        if (refill == Refill::Failed) {
            return FALSE;
        }
        if (refill == Refill::AtEnd) {
            return m_end > m_begin ? TakeLines(m_end, block) : NothingLeft();
        }
    }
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
