// conversion/FileLog.cpp: opening the named files or the standard streams.
#include "conversion/FileLog.h"

namespace {

bool IsStandardStream(const std::string& fileName) {
    return fileName == "-";
}

}  // namespace

// Only a name the system reports as not found gives Missing; any other failure to open gives
// Failed, and standard input is never Missing.
LogSource::Opened FileLogSource::Open() {
    if (IsStandardStream(m_fileName)) {
        return m_file.OpenStandardInput() ? Opened::Yes : Opened::Failed;
    }
    if (m_file.Open(m_fileName.c_str(), CStdioFile::modeRead)) {
        return Opened::Yes;
    }
    return sysfile::IsNotFound(m_file.LastError()) ? Opened::Missing : Opened::Failed;
}

// A false read means the end of the lines unless the file reports that the read failed.
LogSource::Read FileLogSource::ReadLines(LineBlock& lines) {
    if (m_file.ReadLines(lines)) {
        return Read::Line;
    }
    return m_file.ReadFailed() ? Read::Failed : Read::End;
}

// Known only for a regular file whose identity was learnt at opening; a pipe or standard input
// gives -1.
std::int64_t FileLogSource::TotalBytes() const {
    const sysfile::Info& info = m_file.Info();
    return info.kind == sysfile::Kind::Regular && info.identity.known ? info.size : -1;
}

// Records why the output was refused, if it was, and succeeds only when the file was created.
bool FileLogSink::Create() {
    const sysfile::Info& input = m_source.Info();
    COutputFile::CreateResult result = IsStandardStream(m_fileName)
                                           ? m_file.AttachStandardOutput(input)
                                           : m_file.Create(m_fileName, input);
    m_refusal = result == COutputFile::CreateResult::IsTheInput      ? Refusal::IsTheInput
                : result == COutputFile::CreateResult::MaybeTheInput ? Refusal::MayBeTheInput
                                                                     : Refusal::None;
    return result == COutputFile::CreateResult::Created;
}
