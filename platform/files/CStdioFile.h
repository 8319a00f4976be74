// platform/files/CStdioFile.h: a read-only file read as text lines, every byte carried.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/CString.h"
#include "platform/files/SystemFile.h"
#include "platform/files/Types.h"

// A line ends at LF; one CR directly before the LF goes with it. A last line without LF is still
// a line, and an empty line is a line. NUL, 0x1A and bytes above 0x7F are ordinary characters.
// A line may be up to kMaxLineLength bytes: one line in memory, never the whole file.
class CStdioFile {
  public:
    enum OpenFlags : unsigned { modeRead = 0 };
    static constexpr std::size_t kDefaultChunkSize = 64 * 1024;
    static constexpr std::size_t kMaxLineLength = 64u << 20;

    // Why reading stopped short of the file's end.
    enum class Problem {
        None,
        System,       // the system's read failed: LastError() says why
        LineTooLong,  // a line longer than kMaxLineLength
        Changed,      // the file's size or time changed while it was read
    };

    // `chunkSize`: how much one read from the file takes; small sizes let tests put line ends
    // and CR LF pairs across chunk boundaries.
    explicit CStdioFile(std::size_t chunkSize = kDefaultChunkSize) : m_chunkSize(chunkSize) {}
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

    bool ReadFailed() const { return m_problem != Problem::None; }
    Problem GetProblem() const { return m_problem; }
    // Why the last open or read failed, in the system's terms.
    sysfile::Error LastError() const { return m_lastError; }

    // Lines from here to the end, by a quick scan that leaves the reading position as it was;
    // -1 when the input cannot be read twice (a pipe) or the scan failed.
    std::int64_t CountRemainingLines();
    // What the file was when it was opened.
    const sysfile::Info& Info() const { return m_opened; }

  private:
    bool Refill();
    BOOL Fail(Problem problem);
    BOOL Attach(sysfile::Handle file, bool owned);
    bool ChangedSinceOpened();

    std::size_t m_chunkSize;
    sysfile::Handle m_file = sysfile::kNoHandle;
    bool m_ownsFile = false;
    bool m_atEnd = false;
    Problem m_problem = Problem::None;
    sysfile::Error m_lastError;
    sysfile::Info m_opened;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
