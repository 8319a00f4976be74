// conversion/ConversionRun.cpp: the conversion loop and its progress reporting.
#include "conversion/ConversionRun.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "conversion/RecordScanner.h"

namespace {

using Clock = std::chrono::steady_clock;

// A report costs the host a window message and a repaint; more than a few a second show nothing
// more. The clock is looked at once a block (a read's worth of lines, well under a millisecond).
constexpr Clock::duration kReportInterval = std::chrono::milliseconds(50);

// Tells the host how far the run is when it would be seen, and always at the end. The range is
// the number of lines the input's size promises at the bytes per line seen so far: no second
// pass over the input to count them.
class ProgressReporter {
  public:
    ProgressReporter(ConversionHost& host, const LogSource& source)
        : m_host(host), m_source(source), m_lastReport(Clock::now()) {}

    void BlockWritten(std::int64_t linesWritten) {
        Clock::time_point now = Clock::now();
        if (now - m_lastReport < kReportInterval) {
            return;
        }
        m_lastReport = now;
        SendRange(EstimatedLines(linesWritten), false);
        m_host.SetProgress(linesWritten);
    }

    void Finished(std::int64_t linesWritten) {
        SendRange(linesWritten, true);
        if (linesWritten > 0) {
            m_host.SetProgress(linesWritten);
        }
    }

  private:
    std::int64_t EstimatedLines(std::int64_t linesWritten) const {
        std::int64_t total = m_source.TotalBytes();
        std::int64_t read = m_source.BytesRead();
        if (total <= 0 || read <= 0) {
            return m_range;
        }
        double perByte = static_cast<double>(linesWritten) / static_cast<double>(read);
        return std::max(linesWritten,
                        static_cast<std::int64_t>(perByte * static_cast<double>(total)));
    }

    // The first range, a move of more than a hundredth, and the exact count at the end.
    void SendRange(std::int64_t lines, bool exact) {
        if (lines < 0 || lines == m_range) {
            return;
        }
        bool slight = m_range >= 0 && std::llabs(lines - m_range) * 100 <= m_range;
        if (slight && !exact) {
            return;
        }
        m_host.SetProgressRange(lines);
        m_range = lines;
    }

    ConversionHost& m_host;
    const LogSource& m_source;
    Clock::time_point m_lastReport;
    std::int64_t m_range = -1;
};

void Tally(RunTally& tally, const RecordScan& scan) {
    if (scan.IsRewritable()) {
        ++tally.recordsGivenTimeOff;
    } else if (scan.IsRecord()) {
        ++tally.recordsLeftUnchanged;
    }
}

// The lines of one block from the source, rewritten where they lie. A line that ends in CR LF
// and keeps its size is written as it lies, together with its neighbours; any other goes out on
// its own with CR LF.
class BlockWriter {
  public:
    BlockWriter(LogSink& sink, const LineBlock& block) : m_sink(sink), m_unwritten(block.data) {}

    // The line [start, next) was written out as `line`.
    bool Line(const char* start, const char* next, const LineView& line, bool passesAsItIs) {
        if (passesAsItIs) {
            return true;
        }
        bool written = WriteUnwritten(start) && m_sink.WriteLine({line.data, line.size});
        m_unwritten = next;
        return written;
    }

    bool Finish(const char* end) { return WriteUnwritten(end); }

  private:
    bool WriteUnwritten(const char* upTo) {
        return upTo == m_unwritten ||
               m_sink.WriteBytes({m_unwritten, static_cast<std::size_t>(upTo - m_unwritten)});
    }

    LogSink& m_sink;
    const char* m_unwritten;
};

// Rewrites and writes the lines of one block; false when writing failed. The counts are kept
// in a local copy: the rewrite stores bytes, and the compiler must assume a byte store may change
// whatever a reference points to.
bool ConvertBlock(const LineBlock& block, LogSink& sink, ConversionHost& host, bool reviewing,
                  RecordScanner& scanner, RunTally& total, std::string& scratch) {
    RunTally tally = total;
    BlockWriter writer(sink, block);
    char* const end = block.data + block.size;
    bool written = true;
    for (char* start = block.data; start < end && written;) {
        auto* lineFeed =
            static_cast<char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
        bool crLf = lineFeed != nullptr && lineFeed > start && lineFeed[-1] == '\r';
        char* lineEnd = lineFeed == nullptr ? end : crLf ? lineFeed - 1 : lineFeed;
        char* next = lineFeed != nullptr ? lineFeed + 1 : end;
        LineView line{start, static_cast<std::size_t>(lineEnd - start)};
        RecordScan scan = scanner.Scan(line);
        if (scan.IsRecord()) {
            if (reviewing) {
                host.OnRecordLine(tally.lines + 1, std::string_view(line.data, line.size), scan);
            }
            Tally(tally, scan);
            LineChanges changes = RewriteTimeOnInPlace(line, scan, scratch);
            tally.linesChanged += changes.Any() ? 1 : 0;
            tally.timeOnsChanged += changes.timeOn ? 1 : 0;
            tally.datesMoved += changes.qsoDate ? 1 : 0;
        }
        written = writer.Line(start, next, line, crLf && line.data == start);
        tally.lines += written ? 1 : 0;
        start = next;
    }
    total = tally;
    return written && writer.Finish(end);
}

// Reads, rewrites and writes every line; Converted when the source ended without a failure.
RunOutcome CopyLines(LogSource& source, LogSink& sink, ConversionHost& host, RunTally& tally) {
    ProgressReporter progress(host, source);
    const bool reviewing = host.WantsRecordLines();
    std::string scratch;
    RecordScanner scanner;
    for (;;) {
        LineBlock block;
        LogSource::Read read = source.ReadLines(block);
        if (read == LogSource::Read::Failed) {
            return RunOutcome::InputNotRead;
        }
        if (read == LogSource::Read::End) {
            progress.Finished(tally.lines);
            return RunOutcome::Converted;
        }
        if (!ConvertBlock(block, sink, host, reviewing, scanner, tally, scratch)) {
            return RunOutcome::OutputNotWritten;
        }
        progress.BlockWritten(tally.lines);
    }
}

RunOutcome OutcomeOfOpening(LogSource::Opened opened) {
    return opened == LogSource::Opened::Missing ? RunOutcome::InputMissing
                                                : RunOutcome::InputNotOpened;
}

// The steps of a run, so memory running out anywhere is told as a failure of the file that step
// works on.
enum class Step { Opening, Creating, Copying, Finishing };

RunOutcome OutcomeOfMemoryRunningOut(Step step) {
    switch (step) {
        case Step::Opening:
            return RunOutcome::InputNotOpened;
        case Step::Copying:
            // A line the memory cannot hold fails the run like an unreadable one.
            return RunOutcome::InputNotRead;
        case Step::Creating:
        case Step::Finishing:
            break;
    }
    return RunOutcome::OutputNotWritten;
}

RunOutcome Convert(LogSource& source, LogSink& sink, ConversionHost& host, RunTally& tally,
                   Step& step) {
    step = Step::Opening;
    LogSource::Opened opened = source.Open();
    if (opened != LogSource::Opened::Yes) {
        return OutcomeOfOpening(opened);
    }
    step = Step::Creating;
    if (!sink.Create()) {
        return RunOutcome::OutputNotWritten;
    }
    step = Step::Copying;
    RunOutcome copied = CopyLines(source, sink, host, tally);
    if (copied != RunOutcome::Converted) {
        return copied;
    }
    step = Step::Finishing;
    return sink.Close() && sink.Commit() ? RunOutcome::Converted : RunOutcome::OutputNotWritten;
}

}  // namespace

RunReport RunConversion(LogSource& source, LogSink& sink, ConversionHost& host) {
    RunReport report;
    Step step = Step::Opening;
    try {
        report.outcome = Convert(source, sink, host, report.tally, step);
    } catch (const std::bad_alloc&) {
        report.outcome = OutcomeOfMemoryRunningOut(step);
        report.outOfMemory = true;
    }
    source.Close();
    if (report.outcome != RunOutcome::Converted) {
        // Nothing incomplete is left to be imported; an earlier output stays as it was.
        sink.Discard();
    }
    return report;
}
