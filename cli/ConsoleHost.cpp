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
        List(lineNumber, line, "unchanged", WhyLeftUnchanged(scan.shape));
        return;
    }
    if (!ChangesFor(line, scan).Any()) {
        return;
    }
    std::string change =
        "TIME_ON " + Shown(scan.timeOn.ValueIn(line)) + " -> " + Shown(scan.timeOff.ValueIn(line));
    if (EndsBeforeItStarts(line, scan)) {
        ++m_recordsEndingBeforeStart;
        List(lineNumber, line, "midnight",
             change +
                 ": TIME_OFF is earlier, so the contact crossed midnight UTC and its "
                 "QSO_DATE, left as it is, is a day early for the new TIME_ON");
    } else if (m_listing == CheckListing::EveryChange) {
        List(lineNumber, line, "changed", change);
    }
}
