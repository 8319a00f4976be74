// platform/files/COutputFile.h: the converted log's output file, written as CR LF lines, which
// appears whole or not at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files/SystemFile.h"

// Bytes go out exactly as given plus CR LF per line, on every system. A file is written under a
// temporary name beside it and put in its place only by Commit, so whatever fails or stops the
// run, an existing file keeps its bytes. Failures are reported, never thrown.
class COutputFile {
  public:
    enum class CreateResult { Created, IsTheInput, MaybeTheInput, Failed };

    COutputFile() = default;
    // Removes the temporary file of an output never committed.
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Prepares `fileName` (UTF-8): a new file or one to replace is written under a temporary name
    // beside the file the name leads to, links followed; a device or a pipe is written directly.
    // A name that is `input`, or may be as far as the system can tell, is refused untouched.
    CreateResult Create(const std::string& fileName, const sysfile::Info& input);
    CreateResult AttachStandardOutput(const sysfile::Info& input);

    // `line` and CR LF.
    bool WriteLine(std::string_view line);
    // Bytes as they are.
    bool Write(std::string_view bytes);
    // Writes what is buffered and closes; false when any of it could not be written. A
    // temporary file is first given its final permissions and written through to the disk, so
    // that once it has the output's name no power cut can take its bytes.
    bool Close();
    // After a good Close: puts the temporary file in the output's place in one step, then
    // writes the folder through. True when the output is in place, and when there was nothing
    // to put in place (a device, standard output).
    bool Commit();
    // Closes without writing anything more and removes the temporary file, if there is one.
    void Discard();

    // Why the first failure happened.
    sysfile::Error LastError() const { return m_lastError; }
    // After a good Commit: the folder could not be written through (LastError() says why). The
    // output is in place, but a power cut soon after may bring back the file it replaced.
    bool FolderNotSynced() const { return m_folderNotSynced; }
    // The temporary name while there is one; what a stopped run may leave behind.
    const std::string& TemporaryName() const { return m_temporary; }

  private:
    CreateResult CreateTemporary(const std::string& target, const sysfile::Info& existing);
    CreateResult OpenDirectly(const std::string& target);
    CreateResult Refused(sysfile::Error error);
    void Attach(sysfile::Handle file, bool owned);
    bool FlushBuffer();
    bool WriteThrough();
    void ForgetHandle();
    bool Failed();

    sysfile::Handle m_file = sysfile::kNoHandle;
    bool m_ownsFile = false;
    bool m_failed = false;
    bool m_folderNotSynced = false;
    sysfile::Error m_lastError;
    std::string m_temporary;  // empty when written directly
    std::string m_target;
    sysfile::Info m_replaced;  // what the target was, for its permissions
    // Not cleared when made: only the bytes written into it are ever read.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
};
