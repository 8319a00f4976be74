// conversion/TimeOnRewrite.cpp: the rule: a record's two times and two dates found by the field
// walk, and TIME_OFF's value moved over, QSO_DATE_OFF's with it when the dates differ.
#include "conversion/TimeOnRewrite.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "conversion/FieldWalk.h"

namespace {

using namespace fieldwalk;

constexpr std::string_view kTimeOnTag = "<TIME_ON";

constexpr std::size_t kMaxSpecifierSize = 24;

int DecimalDigits(int number) {
    int digits = 1;
    for (; number >= 10; number /= 10) {
        ++digits;
    }
    return digits;
}

// True when the field is written "<TIME_ON:n>" already: a specifier of exactly that size that
// declares n has no leading zeros and no type indicator.
bool HasSpecifierFor(const TimeField& timeOn, int valueLength) {
    int digits = valueLength < 10 ? 1 : DecimalDigits(valueLength);
    int canonicalSize = static_cast<int>(kTimeOnTag.size()) + 2 + digits;
    return timeOn.valueLength == valueLength && timeOn.valueStart - timeOn.start == canonicalSize;
}

// "<TIME_ON:" + length in decimal + ">", written into `buffer`.
std::string_view TimeOnSpecifier(int valueLength, char (&buffer)[kMaxSpecifierSize]) {
    char* end = std::copy(kTimeOnTag.begin(), kTimeOnTag.end(), buffer);
    *end++ = ':';
    end = std::to_chars(end, buffer + kMaxSpecifierSize - 1, valueLength).ptr;
    *end++ = '>';
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

// HHMM or HHMMSS as seconds since midnight; -1 for anything else.
long SecondsOfDay(std::string_view value) {
    if (value.size() != 4 && value.size() != 6) {
        return -1;
    }
    long seconds = 0;
    for (std::size_t pair = 0; pair < value.size(); pair += 2) {
        if (!IsAsciiDigit(value[pair]) || !IsAsciiDigit(value[pair + 1])) {
            return -1;
        }
        long number = (value[pair] - '0') * 10 + (value[pair + 1] - '0');
        seconds += number * (pair == 0 ? 3600 : pair == 2 ? 60 : 1);
    }
    return seconds;
}

// Copies a value of `size` bytes over another of the same size in one line; true when that
// changed a byte. Times are a few bytes, done as one word: the word's other bytes are written
// back as they were (the line's padding takes any past its end, and the two fields' values
// lie more than a word apart, a specifier between them).
bool CopyValue(const char* from, char* to, std::size_t size) {
    if (size <= 8) {
        std::uint64_t mask = kLowBytes[size];
        std::uint64_t old = Load8(to);
        std::uint64_t difference = (old ^ Load8(from)) & mask;
        if (difference == 0) {
            return false;
        }
        Store8(to, old ^ difference);
        return true;
    }
    if (std::memcmp(from, to, size) == 0) {
        return false;
    }
    std::memcpy(to, from, size);
    return true;
}

RecordScan ScanRuleFields(const char* begin, const char* end) {
    RecordScan scan;
    FieldsFound found(begin, scan);
    WalkFields(begin, end, [&](const Field& field) { return found.Note(field); });
    FindDatesAfter(found.TimesEnd(), end, found);
    found.Finish();
    return scan;
}

bool SameNameInAnyCase(std::string_view name, std::string_view upperCase) {
    return name.size() == upperCase.size() &&
           std::equal(name.begin(), name.end(), upperCase.begin(), [](char ch, char upper) {
               return (ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch) == upper;
           });
}

// The two dates' values differ.
bool DatesDiffer(const char* line, const RecordScan& scan) {
    return scan.HasDates() &&
           std::memcmp(line + scan.qsoDateValue, line + scan.qsoDateOffValue, kDateSize) != 0;
}

// `line` and, after it, the room the walk may read past its end.
std::string PaddedCopy(std::string_view line) {
    std::string padded(line);
    padded.append(kLinePadding, '\0');
    return padded;
}
}  // namespace

RecordScan ScanRecordLine(const LineView& line) {
    if (!IsRecordLine(std::string_view(line.data, line.size))) {
        return {};
    }
    return ScanRuleFields(line.data, line.data + line.size);
}

RecordScan ScanRecordLine(std::string_view line) {
    if (!IsRecordLine(line)) {
        return {};
    }
    std::string padded = PaddedCopy(line);
    return ScanRuleFields(padded.data(), padded.data() + line.size());
}

std::optional<std::string_view> RecordFieldValue(std::string_view line, std::string_view name) {
    if (!IsRecordLine(line)) {
        return std::nullopt;
    }
    std::string padded = PaddedCopy(line);
    std::optional<std::string_view> found;
    WalkFields(padded.data(), padded.data() + line.size(), [&](const Field& field) {
        auto nameLength = static_cast<std::size_t>(field.stop - field.open - 1);
        if (!SameNameInAnyCase(std::string_view(field.open + 1, nameLength), name)) {
            return false;
        }
        found = line.substr(static_cast<std::size_t>(field.value.start - padded.data()),
                            field.value.length);
        return true;
    });
    return found;
}

LineChanges ChangesFor(std::string_view line, const RecordScan& scan) {
    LineChanges changes;
    changes.timeOn =
        scan.IsRewritable() && (!HasSpecifierFor(scan.timeOn, scan.timeOff.valueLength) ||
                                scan.timeOn.ValueIn(line) != scan.timeOff.ValueIn(line));
    changes.qsoDate = DatesDiffer(line.data(), scan);
    return changes;
}

LineChanges RewriteTimeOnInPlace(LineView& line, const RecordScan& scan, std::string& scratch) {
    LineChanges changes;
    if (!scan.IsRewritable()) {
        return changes;
    }
    // The date first, where it lies: a rebuilt TIME_ON below may move it.
    if (scan.HasDates()) {
        changes.qsoDate =
            CopyValue(line.data + scan.qsoDateOffValue, line.data + scan.qsoDateValue, kDateSize);
    }
    const TimeField& timeOn = scan.timeOn;
    const TimeField& timeOff = scan.timeOff;
    if (HasSpecifierFor(timeOn, timeOff.valueLength)) {
        // The usual record: the same specifier, so only the value's bytes can differ.
        changes.timeOn = CopyValue(line.data + timeOff.valueStart, line.data + timeOn.valueStart,
                                   static_cast<std::size_t>(timeOff.valueLength));
        return changes;
    }
    std::string_view text(line.data, line.size);
    char buffer[kMaxSpecifierSize];
    scratch.assign(text.substr(0, static_cast<std::size_t>(timeOn.start)));
    scratch += TimeOnSpecifier(timeOff.valueLength, buffer);
    scratch += timeOff.ValueIn(text);
    scratch += text.substr(static_cast<std::size_t>(timeOn.End()));
    line.data = scratch.data();
    line.size = scratch.size();
    changes.timeOn = true;
    return changes;
}

CString RewriteTimeOn(const CString& line) {
    // The rewrite, too, may read past the line's end.
    std::string copy = PaddedCopy(line.View());
    LineView view{copy.data(), static_cast<std::size_t>(line.GetLength())};
    std::string scratch;
    RewriteTimeOnInPlace(view, ScanRecordLine(view), scratch);
    return CString(std::string_view(view.data, view.size));
}

bool EndsBeforeItStarts(std::string_view line, const RecordScan& scan) {
    if (!scan.IsRewritable()) {
        return false;
    }
    long on = SecondsOfDay(scan.timeOn.ValueIn(line));
    long off = SecondsOfDay(scan.timeOff.ValueIn(line));
    return on >= 0 && off >= 0 && off < on;
}
