// cli/ConsoleHost.cpp: progress line and --check listing for halvrin-convert.
#include "cli/ConsoleHost.h"

#include <cstdio>
#include <optional>
#include <string>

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

// A value as the listing shows it: printable ASCII as it is, any other byte (a tab, a line
// break, a byte of another code page) as \xNN, so each record stays one line of plain text
// that a script can split at its tabs; '-' when there is no value.
std::string Shown(std::optional<std::string_view> value) {
    if (!value || value->empty()) {
        return "-";
    }
    std::string shown;
    for (char ch : *value) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7F || ch == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += ch;
        }
    }
    return shown;
}

// One listing line: LINE, CALL, QSO_DATE, FINDING and DETAIL, separated by tabs.
void List(std::int64_t lineNumber, std::string_view line, std::string_view finding,
          const std::string& detail) {
    std::string text = std::to_string(lineNumber) + '\t' + Shown(RecordFieldValue(line, "CALL")) +
                       '\t' + Shown(RecordFieldValue(line, "QSO_DATE")) + '\t' +
                       std::string(finding) + '\t' + detail + '\n';
    console::Write(console::Stream::Output, text);
}

// "TIME_ON old -> new", and ", QSO_DATE old -> new" when the date moves too.
std::string ChangeDetail(std::string_view line, const RecordScan& scan, bool dateMoves) {
    std::string detail =
        "TIME_ON " + Shown(scan.timeOn.ValueIn(line)) + " -> " + Shown(scan.timeOff.ValueIn(line));
    if (dateMoves) {
        auto date = [&](int start) {
            return Shown(line.substr(static_cast<std::size_t>(start), kDateSize));
        };
        detail += ", QSO_DATE " + date(scan.qsoDateValue) + " -> " + date(scan.qsoDateOffValue);
    }
    return detail;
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
    if (!scan.IsRewritable()) {
        ++m_recordsForALook;
        List(lineNumber, line, "unchanged", WhyLeftUnchanged(scan.shape));
        return;
    }
    LineChanges changes = ChangesFor(line, scan);
    std::string change = ChangeDetail(line, scan, changes.qsoDate);
    // A record whose QSO_DATE takes its QSO_DATE_OFF is settled by its own end date. Without
    // one, an end before the start on one date may be a contact over midnight or a wrong time
    // (a clock's rounding, a placeholder, another time zone): the record cannot tell which.
    if (!changes.qsoDate && EndsBeforeItStarts(line, scan)) {
        ++m_recordsForALook;
        List(lineNumber, line, "end-before-start",
             change +
                 ": the end is earlier than the start on the same date; the contact may have "
                 "crossed midnight UTC, or a time may be wrong: check the date after import");
    } else if (changes.Any() && m_listing == CheckListing::EveryChange) {
        List(lineNumber, line, "changed", change);
    }
}
