// platform/files/CStdioFile.cpp: buffered line reading over the raw file calls.
#include "platform/files/CStdioFile.h"

#include <cstring>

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

BOOL CStdioFile::Attach(sysfile::Handle file, bool owned) {
    m_file = file;
    m_ownsFile = owned;
    m_atEnd = false;
    m_problem = Problem::None;
    m_lastError = {};
    if (!sysfile::InfoOf(file, m_opened)) {
        m_opened = sysfile::Info{};
        m_opened.kind = sysfile::Kind::Other;
    }
    m_buffer.resize(m_chunkSize > 0 ? m_chunkSize : 1);
    m_begin = m_end = 0;
    return TRUE;
}

void CStdioFile::Close() {
    if (m_file != sysfile::kNoHandle && m_ownsFile) {
        sysfile::Close(m_file);
    }
    m_file = sysfile::kNoHandle;
    m_ownsFile = false;
    m_buffer = {};
    m_begin = m_end = 0;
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

bool CStdioFile::Refill() {
    long got = sysfile::ReadSome(m_file, m_buffer.data(), m_buffer.size());
    if (got < 0) {
        return false;
    }
    m_begin = 0;
    m_end = static_cast<std::size_t>(got);
    m_atEnd = got == 0;
    return true;
}

BOOL CStdioFile::Fail(Problem problem) {
    m_problem = problem;
    if (problem == Problem::System) {
        m_lastError = sysfile::LastError();
    }
    return FALSE;
}

BOOL CStdioFile::ReadString(CString& line) {
    std::string& text = line.Buffer();
    text.clear();
    if (m_file == sysfile::kNoHandle || ReadFailed()) {
        return FALSE;
    }
    bool readAnything = false;
    for (;;) {
        if (m_begin == m_end) {
            if (m_atEnd) {
                if (readAnything) {
                    return TRUE;
                }
                return ChangedSinceOpened() ? Fail(Problem::Changed) : FALSE;
            }
            if (!Refill()) {
                return Fail(Problem::System);
            }
            continue;
        }
        const char* start = m_buffer.data() + m_begin;
        std::size_t available = m_end - m_begin;
        const void* lineFeed = std::memchr(start, '\n', available);
        std::size_t take =
            lineFeed != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start)
                : available;
        // Memory stays bounded by the longest line: a file of one endless line (a device, a
        // binary file by mistake) stops here instead of filling it.
        if (text.size() + take > kMaxLineLength) {
            text.clear();
            return Fail(Problem::LineTooLong);
        }
        text.append(start, take);
        readAnything = true;
        if (lineFeed == nullptr) {
            m_begin = m_end;
            continue;
        }
        m_begin += take + 1;
        // The CR may have arrived in the previous chunk, so it is looked for in the line itself.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        return TRUE;
    }
}

std::int64_t CStdioFile::CountRemainingLines() {
    if (m_file == sysfile::kNoHandle || m_opened.kind != sysfile::Kind::Regular) {
        return -1;
    }
    std::int64_t resumeAt = sysfile::CurrentOffset(m_file);
    if (resumeAt < 0) {
        return -1;
    }
    std::int64_t lineFeeds = 0;
    std::size_t remaining = m_end - m_begin;
    char last = remaining > 0 ? m_buffer[m_end - 1] : '\n';
    auto countIn = [&lineFeeds](const char* data, std::size_t size) {
        const char* end = data + size;
        while (const void* found = std::memchr(data, '\n', static_cast<std::size_t>(end - data))) {
            ++lineFeeds;
            data = static_cast<const char*>(found) + 1;
        }
    };
    countIn(m_buffer.data() + m_begin, remaining);
    std::vector<char> scan(kDefaultChunkSize);
    bool scanFailed = false;
    for (;;) {
        long got = sysfile::ReadSome(m_file, scan.data(), scan.size());
        if (got <= 0) {
            scanFailed = got < 0;
            break;
        }
        countIn(scan.data(), static_cast<std::size_t>(got));
        last = scan[static_cast<std::size_t>(got) - 1];
    }
    if (!sysfile::SeekTo(m_file, resumeAt)) {
        // Reading on from wherever the scan stopped would drop the rest of the file unnoticed.
        Fail(Problem::System);
        return -1;
    }
    if (scanFailed) {
        return -1;
    }
    return lineFeeds + (last != '\n' ? 1 : 0);
}
