// conversion/ConversionRun.h: one pass from the export to the corrected copy, shared by the
// dialog, the command-line converter and the tests.
#pragma once

#include <cstdint>

#include "conversion/TimeOnRewrite.h"
#include "platform/files/CString.h"

// Where the lines come from.
class LogSource {
  public:
    enum class Opened { Yes, Missing, Failed };
    enum class Read { Line, End, Failed };

    virtual ~LogSource() = default;
    virtual Opened Open() = 0;
    // Number of lines still to read, or -1 when they cannot be counted in advance.
    virtual std::int64_t CountLines() = 0;
    virtual Read ReadLine(CString& line) = 0;
    virtual void Close() = 0;
};

// Where the lines go. Each line is written with CR LF; the output appears only on Commit.
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual bool Create() = 0;
    virtual bool WriteLine(const CString& line) = 0;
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
    // Asked once, before anything is opened: counting lines costs a pass over the input.
    virtual bool WantsProgress() const { return true; }
    virtual void SetProgressRange(std::int64_t totalLines) = 0;
    virtual void SetProgress(std::int64_t linesWritten) = 0;
    // Every record line as read, before it is rewritten; for reviewing a log, not for display.
    virtual void OnRecordLine(std::int64_t /*lineNumber*/, const CString& /*line*/,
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
    std::int64_t linesChanged = 0;          // of those, the ones whose bytes differ
    std::int64_t recordsLeftUnchanged = 0;  // record lines the rule left alone
};

struct RunReport {
    RunOutcome outcome = RunOutcome::Converted;
    RunTally tally;
    bool outOfMemory = false;  // the line after tally.lines did not fit in memory
};

// Opens the source, creates the sink, and passes every line through RewriteTimeOn in order.
// Both files are closed when it returns; the output is put in place only when every line was
// read and written, and discarded otherwise. The outcome says which file failed.
RunReport RunConversion(LogSource& source, LogSink& sink, ConversionHost& host);
