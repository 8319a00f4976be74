// conversion/FileLog.h: the run's source and sink over real files or standard streams.
#pragma once

#include <string>
#include <utility>

#include "conversion/ConversionRun.h"
#include "platform/files/COutputFile.h"
#include "platform/files/CStdioFile.h"

// A file named in UTF-8; "-" names standard input.
class FileLogSource : public LogSource {
  public:
    // `readChunk`: how much one read takes; tests make it small to put line ends across reads.
    explicit FileLogSource(std::string fileName,
                           std::size_t readChunk = CStdioFile::kDefaultChunkSize)
        : m_fileName(std::move(fileName)), m_file(readChunk) {}

    Opened Open() override;
    Read ReadLines(LineBlock& lines) override;
    void Close() override { m_file.Close(); }
    std::int64_t TotalBytes() const override;
    std::int64_t BytesRead() const override { return m_file.BytesRead(); }

    const std::string& FileName() const { return m_fileName; }
    // What the file was when opened: which file, for the sink to refuse writing over it.
    const sysfile::Info& Info() const { return m_file.Info(); }
    CStdioFile::Problem Problem() const { return m_file.GetProblem(); }
    sysfile::Error LastError() const { return m_file.LastError(); }

  private:
    std::string m_fileName;
    CStdioFile m_file;
};

// A file named in UTF-8; "-" names standard output. Refuses to write over the source it is
// paired with.
class FileLogSink : public LogSink {
  public:
    enum class Refusal { None, IsTheInput, MayBeTheInput };

    FileLogSink(std::string fileName, const FileLogSource& source)
        : m_fileName(std::move(fileName)), m_source(source) {}

    bool Create() override;
    bool WriteLine(std::string_view line) override { return m_file.WriteLine(line); }
    bool WriteBytes(std::string_view bytes) override { return m_file.Write(bytes); }
    bool Close() override { return m_file.Close(); }
    bool Commit() override { return m_file.Commit(); }
    void Discard() override { m_file.Discard(); }

    const std::string& FileName() const { return m_fileName; }
    // Why Create refused a name that leads, or may lead, to the source file.
    Refusal GetRefusal() const { return m_refusal; }
    sysfile::Error LastError() const { return m_file.LastError(); }
    // Written and in place, but its folder could not be written through (LastError() says why).
    bool FolderNotSynced() const { return m_file.FolderNotSynced(); }
    // The name the output is written under until it is complete; empty when written directly.
    const std::string& TemporaryName() const { return m_file.TemporaryName(); }

  private:
    std::string m_fileName;
    const FileLogSource& m_source;
    COutputFile m_file;
    Refusal m_refusal = Refusal::None;
};
