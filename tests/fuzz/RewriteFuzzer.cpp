// tests/fuzz/RewriteFuzzer.cpp: RewriteTimeOn on any line gives what the independent statement
// of the rule gives, and what it gives keeps the line's fields: the output equals the input
// unless the line begins with the marker and both time fields were found with a TIME_OFF value;
// then only TIME_ON's bytes and QSO_DATE's 8 value bytes change, and every field still holds the
// value its length declares. A scanner that has seen the earlier inputs finds in each what the
// walk finds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/RecordScanner.h"
#include "conversion/TimeOnRewrite.h"
#include "testkit/LogOracle.h"

namespace {

const std::string kRecordStart = "<STATION_CALLSIGN:5>OH1AA ";

[[noreturn]] void Fail(const char* what, const std::string& line, const std::string& got) {
    std::fprintf(stderr, "%s\nline: [%s]\ngot:  [%s]\n", what, line.c_str(), got.c_str());
    std::abort();
}

const oracle::Field* Named(const std::vector<oracle::Field>& fields, const char* name) {
    auto found = std::find_if(fields.begin(), fields.end(),
                              [&](const oracle::Field& field) { return field.name == name; });
    return found == fields.end() ? nullptr : &*found;
}

// The output's fields are the input's, with TIME_ON given TIME_OFF's value and QSO_DATE, if its
// value has 8 bytes, perhaps QSO_DATE_OFF's; the bytes before and after the TIME_ON field are
// the input's own but for that date.
void CheckOnlyRuleFieldsChanged(const std::string& line, const std::string& output) {
    std::vector<oracle::Field> before = oracle::Fields(line);
    const oracle::Field* on = Named(before, "TIME_ON");
    const oracle::Field* off = Named(before, "TIME_OFF");
    if (on == nullptr || off == nullptr || off->value.empty()) {
        Fail("changed a line the rule leaves alone", line, output);
    }
    const oracle::Field* date = Named(before, "QSO_DATE");
    const oracle::Field* dateOff = Named(before, "QSO_DATE_OFF");
    std::vector<oracle::Field> after = oracle::Fields(output);
    if (after.size() != before.size()) {
        Fail("the rewrite changed the number of fields", line, output);
    }
    std::string restored = output;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const oracle::Field& was = before[i];
        const oracle::Field& is = after[i];
        bool movedDate = &was == date && is.value != was.value;
        if (is.name != was.name) {
            Fail("a field's name changed", line, output);
        } else if (&was == on ? is.value != off->value
                   : movedDate
                       ? was.value.size() != 8 || dateOff == nullptr || is.value != dateOff->value
                       : is.value != was.value) {
            Fail("a field's value changed other than the rule says", line, output);
        }
        if (movedDate) {
            restored.replace(is.end - 8, 8, was.value);
        }
    }
    std::size_t tail = line.size() - on->end;
    if (restored.compare(0, on->start, line, 0, on->start) != 0 ||
        restored.compare(restored.size() - tail, tail, line, on->end, tail) != 0) {
        Fail("bytes outside the TIME_ON field and QSO_DATE's value changed", line, output);
    }
}

bool SameScan(const RecordScan& a, const RecordScan& b) {
    auto same = [](const TimeField& x, const TimeField& y) {
        return x.start == y.start && x.valueStart == y.valueStart && x.valueLength == y.valueLength;
    };
    return a.shape == b.shape && same(a.timeOn, b.timeOn) && same(a.timeOff, b.timeOff) &&
           a.qsoDateValue == b.qsoDateValue && a.qsoDateOffValue == b.qsoDateOffValue;
}

// Scans the line twice with one scanner kept across inputs: first after whatever came before,
// then after itself, with the bytes after the line made to look like more of it.
void CheckScannerAgrees(const std::string& line, const RecordScan& walked) {
    static RecordScanner scanner;
    std::string buffer = line + "6>121500 <TIME_OFF:6>121500" + std::string(kLinePadding, '\0');
    LineView view{buffer.data(), line.size()};
    for (int time = 0; time < 2; ++time) {
        if (!SameScan(scanner.Scan(view), walked)) {
            Fail("a scanner that knows earlier records found other fields", line, "");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Half the inputs are given a record's start, so the rule's own paths are reached at once.
    std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        line = kRecordStart + line;
    }
    // A line read from a file never holds a line feed.
    std::replace(line.begin(), line.end(), '\n', ' ');

    CString input(line);
    std::string output(RewriteTimeOn(input).View());
    if (output != oracle::RewriteLine(line)) {
        Fail("differs from the oracle", line, output);
    }
    if (input.View() != line) {
        Fail("the input changed", line, output);
    }
    if (output != line) {
        CheckOnlyRuleFieldsChanged(line, output);
    }
    RecordScan scan = ScanRecordLine(line);
    if (scan.IsRewritable() && EndsBeforeItStarts(line, scan) && output == line) {
        Fail("a contact over midnight has different times, so its line must change", line, output);
    }
    CheckScannerAgrees(line, scan);
    return 0;
}
