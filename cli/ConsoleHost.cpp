// cli/ConsoleHost.cpp: progress line and record review for halvrin-convert.
#include "cli/ConsoleHost.h"

#include <string_view>

#include "cli/Console.h"
#include "cli/Interruption.h"

namespace {

const char* WhyLeftUnchanged(RecordLineShape shape) {
    switch (shape) {
        case RecordLineShape::TimeOnMissing:
            return "no TIME_ON field";
        case RecordLineShape::TimeOffMissing:
            return "no TIME_OFF field";
        case RecordLineShape::TimeOffEmpty:
            return "TIME_OFF is empty";
        default:
            return "";
    }
}

void PrintValue(std::string_view line, const TimeField& field) {
    std::fwrite(line.data() + field.valueStart, 1, static_cast<size_t>(field.valueLength), stdout);
}

}  // namespace

void ConsoleHost::SetProgress(std::int64_t linesWritten) {
    if (!m_showProgress) {
        return;
    }
    char text[96];
    if (m_totalLines > 0) {
        std::snprintf(text, sizeof text, "\rhalvrin-convert: %3d%% of %lld lines",
                      static_cast<int>(linesWritten * 100 / m_totalLines),
                      static_cast<long long>(m_totalLines));
    } else {
        std::snprintf(text, sizeof text, "\rhalvrin-convert: %lld lines",
                      static_cast<long long>(linesWritten));
    }
    console::Write(console::Stream::Error, text);
    m_progressShown = true;
    interruption::SetProgressLineOpen(true);
}

void ConsoleHost::EndProgressLine() {
    if (m_progressShown) {
        console::Write(console::Stream::Error, "\n");
        m_progressShown = false;
        interruption::SetProgressLineOpen(false);
    }
}

void ConsoleHost::OnRecordLine(std::int64_t lineNumber, std::string_view line,
                               const RecordScan& scan) {
    if (!m_reportRecords) {
        return;
    }
    if (!scan.IsRewritable()) {
        std::printf("line %lld: left unchanged: %s\n", static_cast<long long>(lineNumber),
                    WhyLeftUnchanged(scan.shape));
        return;
    }
    if (!WouldChange(line, scan)) {
        return;
    }
    std::printf("line %lld: TIME_ON ", static_cast<long long>(lineNumber));
    PrintValue(line, scan.timeOn);
    std::fputs(" -> ", stdout);
    PrintValue(line, scan.timeOff);
    if (EndsBeforeItStarts(line, scan)) {
        ++m_recordsEndingBeforeStart;
        std::fputs("  (TIME_OFF is earlier: crossed midnight UTC? QSO_DATE stays as it is)",
                   stdout);
    }
    std::fputc('\n', stdout);
}
