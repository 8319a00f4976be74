// conversion/ConversionRun.cpp: the conversion loop and its progress reporting.
#include "conversion/ConversionRun.h"

#include <new>

namespace {

// A bar a few hundred pixels wide cannot show finer steps, and each report costs the host a
// window message: 200 reports a run keep the bar smooth and the run fast.
constexpr std::int64_t kReportsPerRun = 200;
// Without a total there is no bar, only a counter; a report per 64 Ki lines is enough.
constexpr std::int64_t kLinesPerReportWithoutTotal = 65536;

// Tells the host the range once, then the line count whenever the bar would move.
class ProgressReporter {
  public:
    ProgressReporter(ConversionHost& host, LogSource& source) : m_host(host) {
        m_enabled = host.WantsProgress();
        std::int64_t totalLines = m_enabled ? source.CountLines() : -1;
        if (totalLines >= 0) {
            host.SetProgressRange(totalLines);
        }
        m_step = totalLines > 0 ? (totalLines + kReportsPerRun - 1) / kReportsPerRun
                                : kLinesPerReportWithoutTotal;
    }

    void LineWritten(std::int64_t linesWritten) {
        if (m_enabled && linesWritten - m_lastReported >= m_step) {
            Report(linesWritten);
        }
    }

    void Finished(std::int64_t linesWritten) {
        if (m_enabled && linesWritten != m_lastReported) {
            Report(linesWritten);
        }
    }

  private:
    void Report(std::int64_t linesWritten) {
        m_host.SetProgress(linesWritten);
        m_lastReported = linesWritten;
    }

    ConversionHost& m_host;
    bool m_enabled;
    std::int64_t m_step;
    std::int64_t m_lastReported = 0;
};

void Tally(RunTally& tally, const RecordScan& scan) {
    if (scan.IsRewritable()) {
        ++tally.recordsGivenTimeOff;
    } else if (scan.IsRecord()) {
        ++tally.recordsLeftUnchanged;
    }
}

// Reads, rewrites and writes every line; Converted when the source ended without a failure.
RunOutcome CopyLines(LogSource& source, LogSink& sink, ConversionHost& host, RunTally& tally) {
    ProgressReporter progress(host, source);
    CString line;
    for (;;) {
        LogSource::Read read = source.ReadLine(line);
        if (read == LogSource::Read::Failed) {
            return RunOutcome::InputNotRead;
        }
        if (read == LogSource::Read::End) {
            progress.Finished(tally.lines);
            return RunOutcome::Converted;
        }
        RecordScan scan = ScanRecordLine(line.View());
        if (scan.IsRecord()) {
            host.OnRecordLine(tally.lines + 1, line, scan);
            Tally(tally, scan);
            tally.linesChanged += RewriteTimeOnInPlace(line, scan) ? 1 : 0;
        }
        if (!sink.WriteLine(line)) {
            return RunOutcome::OutputNotWritten;
        }
        ++tally.lines;
        progress.LineWritten(tally.lines);
    }
}

RunOutcome OutcomeOfOpening(LogSource::Opened opened) {
    return opened == LogSource::Opened::Missing ? RunOutcome::InputMissing
                                                : RunOutcome::InputNotOpened;
}

}  // namespace

RunReport RunConversion(LogSource& source, LogSink& sink, ConversionHost& host) {
    RunReport report;
    LogSource::Opened opened = source.Open();
    if (opened != LogSource::Opened::Yes) {
        report.outcome = OutcomeOfOpening(opened);
        return report;
    }
    if (!sink.Create()) {
        source.Close();
        report.outcome = RunOutcome::OutputNotWritten;
        return report;
    }
    try {
        report.outcome = CopyLines(source, sink, host, report.tally);
    } catch (const std::bad_alloc&) {
        // A line the memory cannot hold fails the run like an unreadable one: the output is
        // discarded below, and the caller hears why.
        report.outcome = RunOutcome::InputNotRead;
        report.outOfMemory = true;
    }
    bool written = sink.Close();
    source.Close();
    if (report.outcome == RunOutcome::Converted && !(written && sink.Commit())) {
        report.outcome = RunOutcome::OutputNotWritten;
    }
    if (report.outcome != RunOutcome::Converted) {
        sink.Discard();
    }
    return report;
}
