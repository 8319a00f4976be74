// conversion/TimeOnRewrite.h: the one rule of the conversion: a record's TIME_ON takes its
// TIME_OFF value, and its QSO_DATE the date of its QSO_DATE_OFF.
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

// A date as QSO_DATE and QSO_DATE_OFF hold it: YYYYMMDD.
constexpr int kDateSize = 8;

struct RecordScan {
    RecordLineShape shape = RecordLineShape::NotARecord;
    TimeField timeOn;
    TimeField timeOff;
    // On a Rewritable line whose first QSO_DATE and first QSO_DATE_OFF both hold a date (8 ASCII
    // digits): where their values start. -1 on any other line.
    int qsoDateValue = -1;
    int qsoDateOffValue = -1;

    bool IsRecord() const { return shape != RecordLineShape::NotARecord; }
    bool IsRewritable() const { return shape == RecordLineShape::Rewritable; }
    bool HasDates() const { return qsoDateValue >= 0; }
};

// Walks a record line field by field, by the declared lengths, to the first TIME_ON and the
// first TIME_OFF field, and on a line with both to its first QSO_DATE and first QSO_DATE_OFF. A
// value is skipped, never searched, so tag text inside a comment or a note is not taken for a
// field.
RecordScan ScanRecordLine(std::string_view line);

// The same for a line in the reader's buffer, which may be read past its end.
RecordScan ScanRecordLine(const LineView& line);

// The value of the first field whose name is `name` in any case (an upper-case `name`: "CALL"
// finds <call:5> and <Call:5>) on a record line, found by the same walk; none on any other line
// or when there is no such field. For showing a record; the rule itself reads names as written.
std::optional<std::string_view> RecordFieldValue(std::string_view line, std::string_view name);

// The line to write for `line`: on a record line with both time fields and a TIME_OFF value, the
// TIME_ON field becomes "<TIME_ON:n>" + the n bytes of the TIME_OFF value, and when the line's
// QSO_DATE and QSO_DATE_OFF are both dates, QSO_DATE's 8 value bytes become QSO_DATE_OFF's (its
// specifier stays as it is); any other line comes back unchanged.
CString RewriteTimeOn(const CString& line);

// What the rule changes on a line.
struct LineChanges {
    bool timeOn = false;   // the TIME_ON field's bytes
    bool qsoDate = false;  // QSO_DATE's value
    bool Any() const { return timeOn || qsoDate; }
};

// The same in place, for the conversion loop. A TIME_ON specifier of another size than the new
// one is rebuilt in `scratch`, and `line` then points there.
LineChanges RewriteTimeOnInPlace(LineView& line, const RecordScan& scan, std::string& scratch);

// What the rule would change on `line`: TIME_ON, unless it already is TIME_OFF's value under the
// specifier the rule writes; QSO_DATE, when the dates differ.
LineChanges ChangesFor(std::string_view line, const RecordScan& scan);

// True when both values are HHMM or HHMMSS times and TIME_OFF is the earlier one: the end is
// earlier than the start on the same date, unless the record's QSO_DATE_OFF says otherwise.
bool EndsBeforeItStarts(std::string_view line, const RecordScan& scan);
