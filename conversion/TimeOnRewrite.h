// conversion/TimeOnRewrite.h: the one rule of the conversion: a record's TIME_ON takes its
// TIME_OFF value.
#pragma once

#include <array>
#include <cstdint>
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

// Scans a log's record lines one after another and finds exactly what ScanRecordLine finds.
// An export writes every record's fields in the same order with the same separators, so the
// scanner keeps, for each field it walked to, the bytes from the end of the value before it to
// the end of its specifier, and compares those first: one comparison in place of a search. Where
// they differ, it walks as ScanRecordLine does and keeps the new bytes for the next record.
class RecordScanner {
  public:
    RecordScan Scan(const LineView& line);

    static constexpr std::size_t kFieldsKept = 24;

    // One field's specifier, as the last record that reached it wrote it: the bytes from the end
    // of the value before it, through the ':' after its name and, for a one-digit length, through
    // the '>'. Offsets count from the end of that value.
    struct ExpectedSpecifier {
        alignas(16) char bytes[16] = {};
        // The bytes through the ':' and through the '>', a bit each; bit 16, which no comparison
        // of 16 bytes sets, while there are no such bytes.
        std::uint32_t nameBits = 1u << 16;
        std::uint32_t wholeBits = 1u << 16;
        std::uint8_t nameSize = 0;   // bytes through the ':'; 0 while nothing is kept
        std::uint8_t wholeSize = 0;  // bytes through the '>'
        std::uint8_t valueEnd = 0;   // the whole field's end
        std::uint8_t open = 0;       // the '<'
        std::uint8_t time = 0;       // which time field this is, if any
    };

    // Kept fields run together, from the end of the value before one of them through the value
    // of the later of the two times, each with a one-digit length. Where a record holds their
    // kept bytes (its values aside), its times lie where the stretch says: one comparison for
    // the fields of a usual record, instead of one for each.
    struct ExpectedStretch {
        alignas(16) char bytes[64] = {};
        std::uint64_t wanted = 0;              // the bytes that must be the kept ones, a bit each
        std::uint64_t wantedBytes[8] = {};     // the same, a byte each
        std::size_t size = 0;                  // 0 while there is no stretch
        std::size_t firstField = kFieldsKept;  // the kept field it starts at; none while past them
        TimeField timeOn;                      // counted from the stretch's start
        TimeField timeOff;
    };

  private:
    void MakeStretch();

    std::array<ExpectedSpecifier, kFieldsKept> m_expected{};
    ExpectedStretch m_stretch;
    // A stretch starts at this kept field or later: one that did not match a record starts later
    // from then on, so a field whose length changes from record to record is left out of it.
    std::size_t m_stretchFrom = 0;
};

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
