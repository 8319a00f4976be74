// conversion/TimeOnRewrite.h: the one rule of the conversion: a record's TIME_ON takes its
// TIME_OFF value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/CStdioFile.h"
#include "platform/files/CString.h"

// Where a record line keeps one field: "<NAME:" length [":" type] ">" value.
struct TimeField {
    int start = 0;       // position of '<'
    int valueStart = 0;  // first byte after '>'
    int valueLength = 0;
    int End() const { return valueStart + valueLength; }
    // The field's value in the line it was found in.
    std::string_view ValueIn(std::string_view line) const {
        return line.substr(static_cast<std::size_t>(valueStart),
                           static_cast<std::size_t>(valueLength));
    }
};

enum class RecordLineShape {
    NotARecord,      // does not begin with "<STATION_CALLSIGN": written as it is
    Rewritable,      // both time fields found, TIME_OFF has a value
    TimeOnMissing,   // no field named TIME_ON
    TimeOffMissing,  // no field named TIME_OFF
    TimeOffEmpty,    // TIME_OFF declares length 0: nothing to give TIME_ON
};

struct RecordScan {
    RecordLineShape shape = RecordLineShape::NotARecord;
    TimeField timeOn;
    TimeField timeOff;

    bool IsRecord() const { return shape != RecordLineShape::NotARecord; }
    bool IsRewritable() const { return shape == RecordLineShape::Rewritable; }
};

// Walks a record line field by field, by the declared lengths, to the first TIME_ON and the
// first TIME_OFF field. A value is skipped, never searched, so tag text inside a comment or a
// note is not taken for a field.
RecordScan ScanRecordLine(std::string_view line);

// The same for a line in the reader's buffer, which may be read past its end.
RecordScan ScanRecordLine(const LineView& line);

// The value of the first field called `name` on a record line, found by the same walk (so, like
// the rule, by its name in upper case); none on any other line or when there is no such field.
std::optional<std::string_view> RecordFieldValue(std::string_view line, std::string_view name);

// The line to write for `line`: on a record line with both time fields and a TIME_OFF value, the
// TIME_ON field becomes "<TIME_ON:n>" + the n bytes of the TIME_OFF value; any other line comes
// back unchanged.
CString RewriteTimeOn(const CString& line);

// The same in place, for the conversion loop: true when the line's bytes changed. A TIME_ON
// specifier of another size than the new one is rebuilt in `scratch`, and `line` then points
// there.
bool RewriteTimeOnInPlace(LineView& line, const RecordScan& scan, std::string& scratch);

// True when the rule would change `line`'s bytes: its TIME_ON is not already TIME_OFF's value
// under the specifier the rule writes.
bool WouldChange(std::string_view line, const RecordScan& scan);

// True when both values are HHMM or HHMMSS times and TIME_OFF is the earlier one: the contact
// crossed midnight UTC, and the record's date, which the rule leaves alone, needs a look.
bool EndsBeforeItStarts(std::string_view line, const RecordScan& scan);
