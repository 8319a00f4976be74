// conversion/ConversionRun.h: one pass from the export to the corrected copy, shared by the
// dialog, the command-line converter and the tests.
#pragma once

#include <cstdint>

#include <string_view>

#include "conversion/TimeOnRewrite.h"
#include "platform/files/CStdioFile.h"

// Where the lines come from.
class LogSource {
  public:
    enum class Opened { Yes, Missing, Failed };
    enum class Read { Line, End, Failed };

    virtual ~LogSource() = default;
    virtual Opened Open() = 0;
    // The next lines where they lie in the source's buffer, changeable in place and valid until
    // the next read. Line when there are some.
    virtual Read ReadLines(LineBlock& lines) = 0;
    virtual void Close() = 0;
    // The size of the whole input in bytes, or -1 when it is not known in advance (a pipe).
    virtual std::int64_t TotalBytes() const = 0;
    // Bytes taken from the input so far.
    virtual std::int64_t BytesRead() const = 0;
};

// Where the lines go. Each line is written with CR LF; the output appears only on Commit.
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual bool Create() = 0;
    // One line, followed by CR LF.
    virtual bool WriteLine(std::string_view line) = 0;
    // Bytes as they are: whole lines, each already ending in CR LF.
    virtual bool WriteBytes(std::string_view bytes) = 0;
    // False when anything written so far did not reach its destination.
    virtual bool Close() = 0;
    // Puts the whole, closed output in place; false when that failed.
    virtual bool Commit() = 0;
    // Removes whatever Create made and Commit did not put in place, so nothing incomplete is
    // left to be imported; an earlier output stays as it was.
    virtual void Discard() = 0;
};

// Whoever started the run: what it shows while the run goes on. The outcome is returned to it,
// for it to word in its own way.
class ConversionHost {
  public:
    virtual ~ConversionHost() = default;
    // The number of lines the input will have: estimated from its size as the run goes, exact
    // at the end. Sent before any position, and again when the estimate moves.
    virtual void SetProgressRange(std::int64_t totalLines) = 0;
    // Lines written so far: sent when it would be seen (a few times a second), and always
    // when the last line is written.
    virtual void SetProgress(std::int64_t linesWritten) = 0;
    // True when the host reviews the record lines; asked once, at the start of the run.
    virtual bool WantsRecordLines() const { return false; }
    // Every record line as read, before it is rewritten, when the host wants them; for reviewing
    // a log, not for display.
    virtual void OnRecordLine(std::int64_t /*lineNumber*/, std::string_view /*line*/,
                              const RecordScan& /*scan*/) {}
};

enum class RunOutcome {
    Converted,
    InputMissing,    // no file of that name
    InputNotOpened,  // there, but it could not be opened (locked, a folder, no permission)
    InputNotRead,    // a read failed part-way
    OutputNotWritten,
};

struct RunTally {
    std::int64_t lines = 0;
    std::int64_t recordsGivenTimeOff = 0;   // record lines the rule applied to
    std::int64_t timeOnsChanged = 0;        // of those, the ones whose TIME_ON changed
    std::int64_t datesMoved = 0;            // of those, the ones whose QSO_DATE changed
    std::int64_t linesChanged = 0;          // of those, the ones whose bytes differ
    std::int64_t recordsLeftUnchanged = 0;  // record lines the rule left alone

    // Records given their TIME_OFF whose TIME_ON already was it.
    std::int64_t TimesAlreadyEqual() const { return recordsGivenTimeOff - timeOnsChanged; }
};

struct RunReport {
    RunOutcome outcome = RunOutcome::Converted;
    RunTally tally;
    // Memory ran out: for InputNotRead, the line after tally.lines did not fit; otherwise while
    // opening the input or while creating or finishing the output.
    bool outOfMemory = false;
};

// Opens the source, creates the sink, and passes every line through RewriteTimeOn in order.
// Both files are closed when it returns; the output is put in place only when every line was
// read and written, and discarded otherwise. The outcome says which file failed; no exception
// leaves it when memory runs out.
RunReport RunConversion(LogSource& source, LogSink& sink, ConversionHost& host);
