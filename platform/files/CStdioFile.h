// platform/files/CStdioFile.h: a read-only file read as text lines, every byte carried.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/CString.h"
#include "platform/files/SystemFile.h"
#include "platform/files/Types.h"

// One line where it lies in the reader's buffer, without its line end: valid, and changeable in
// place, until the next read. At least kLinePadding readable bytes follow it in memory, so a
// scanner may load a word across its end (whatever those bytes hold, they are not the line's).
struct LineView {
    char* data = nullptr;
    std::size_t size = 0;
};
// Whole lines as they lie in the buffer, line ends included; only at the end of the file may the
// last one lack its LF. The same padding follows.
struct LineBlock {
    char* data = nullptr;
    std::size_t size = 0;
};
constexpr std::size_t kLinePadding = 32;

// A line ends at LF; one CR directly before the LF goes with it. A last line without LF is still
// a line, and an empty line is a line. NUL, 0x1A and bytes above 0x7F are ordinary characters.
// A line may be up to kMaxLineLength bytes: one line in memory, never the whole file. The file is
// read in one pass, a chunk at a time, into one buffer, on the caller's thread.
class CStdioFile {
  public:
    enum OpenFlags : unsigned { modeRead = 0 };
    // Chosen by measurement (bench/run-benchmarks.sh's read-size sweep): the build may set
    // another with HALVRIN_READ_KIB.
    static constexpr std::size_t kDefaultChunkSize = HALVRIN_READ_KIB * std::size_t{1024};
    static constexpr std::size_t kMaxLineLength = 64u << 20;

    // Why reading stopped short of the file's end.
    enum class Problem {
        None,
        System,       // the system's read failed: LastError() says why
        LineTooLong,  // a line longer than kMaxLineLength
        Changed,      // the file's size or times changed while it was read
        SizeDiffers,  // the reads gave more or fewer bytes than the file has
    };

    // `chunkSize`: how much one read from the file takes; small sizes let tests put line ends
    // and CR LF pairs across chunk boundaries.
    explicit CStdioFile(std::size_t chunkSize = kDefaultChunkSize)
        : m_chunkSize(chunkSize > 0 ? chunkSize : 1) {}
    ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Only reading is supported, so modeRead is the one flag that means anything. The name is
    // UTF-8.
    BOOL Open(const char* fileName, unsigned openFlags);
    BOOL OpenStandardInput();
    void Close();

    // TRUE with the next line, its line end removed; FALSE at the end of the file or when
    // reading failed (GetProblem() tells which).
    BOOL ReadString(CString& line);
    // The same without a copy: the line where it lies in the buffer.
    BOOL ReadLine(LineView& line);
    // As many whole lines as the buffer holds, where they lie; FALSE as ReadString.
    BOOL ReadLines(LineBlock& block);

    bool ReadFailed() const { return m_problem != Problem::None; }
    Problem GetProblem() const { return m_problem; }
    // Why the last open or read failed, in the system's terms.
    sysfile::Error LastError() const { return m_lastError; }

    // What the file was when it was opened.
    const sysfile::Info& Info() const { return m_opened; }
    // Bytes taken from the file so far, lines not yet returned included.
    std::int64_t BytesRead() const { return m_bytesRead; }

  private:
    // Which line end a search looks for: the next line's, or the last whole line's.
    enum class Search { FirstLineFeed, LastLineFeed };
    // How a search ended: a line feed found, the input at its end, or reading failed.
    enum class Found { LineFeed, AtEnd, Failed };

    Found FindLineEnd(Search search, std::size_t& lineFeed);
    bool LineFeedAfterSearched(Search search, std::size_t& lineFeed) const;
    bool ReadMore();
    void MoveUnreturnedBeforePage();
    void MakeRoom(std::size_t extra);
    void Reallocate(std::size_t capacity);
    std::size_t UsualCapacity() const;
    BOOL Fail(Problem problem);
    BOOL Attach(sysfile::Handle file, bool owned);
    BOOL CheckWholeFileRead();
    BOOL TakeLine(std::size_t end, std::size_t next, LineView& line);
    BOOL TakeLines(std::size_t end, LineBlock& block);

    std::size_t m_chunkSize;
    sysfile::Handle m_file = sysfile::kNoHandle;
    bool m_ownsFile = false;
    bool m_atEnd = false;
    Problem m_problem = Problem::None;
    sysfile::Error m_lastError;
    sysfile::Info m_opened;
    std::int64_t m_bytesRead = 0;
    std::int64_t m_startOffset = 0;  // where reading began: not 0 for a part-read standard input
    // `capacity` bytes from `data`, a page boundary inside `storage`: the system copies a read
    // into whole pages fastest.
    struct PageBuffer {
        PageBuffer() = default;
        explicit PageBuffer(std::size_t size);
        std::unique_ptr<char[]> storage;
        char* data = nullptr;
        std::size_t capacity = 0;
    };

    // Bytes [m_begin, m_end) are read and not yet returned; [m_begin, m_searched) hold no LF.
    // kLinePadding zero bytes follow m_end; nothing past them is ever read.
    PageBuffer m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_searched = 0;
    std::size_t m_end = 0;
};
