// conversion/TimeOnRewrite.cpp: walking a record's fields to its two times, and moving TIME_OFF's
// value over.
#include "conversion/TimeOnRewrite.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kRecordMarker = "<STATION_CALLSIGN";
constexpr std::string_view kTimeOnTag = "<TIME_ON";
constexpr std::ptrdiff_t kMaxLengthDigits = 9;  // keeps every declared length within an int
constexpr std::size_t kMaxSpecifierSize = 24;

bool IsAsciiDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

bool IsAsciiLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kEveryHighBit = 0x8080808080808080u;

// The high bit of each zero byte of `word`; exact for the lowest such byte, the one used.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return (word - kEveryByte) & ~word & kEveryHighBit;
}
#endif

// The first ':', '<' or '>' from `from` on, or `end`: where a field's name stops. Every field up
// to the two times is read, so this takes eight bytes a step where it can: the three bytes are
// 0x3A, 0x3C and 0x3E, so setting bits 1 and 2 of every byte turns them, and only them and the
// digit '8' (0x38), into 0x3E, and one test finds all four.
const char* NameStop(const char* from, const char* end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (end - from >= 8) {
        std::uint64_t word;
        std::memcpy(&word, from, sizeof word);
        std::uint64_t candidates = ZeroBytes((word | (kEveryByte * 0x06)) ^ (kEveryByte * 0x3E));
        if (candidates == 0) {
            from += 8;
            continue;
        }
        const char* hit = from + __builtin_ctzll(candidates) / 8;
        if (*hit != '8') {
            return hit;
        }
        from = hit + 1;
    }
#endif
    while (from != end && *from != ':' && *from != '<' && *from != '>') {
        ++from;
    }
    return from;
}

// The next '<' from `from` on, or `end`. Exports put at most a blank between a value and the
// next field, so two bytes are looked at before a search.
const char* NextOpeningBracket(const char* from, const char* end) {
    if (end - from >= 2) {
        if (from[0] == '<') {
            return from;
        }
        if (from[1] == '<') {
            return from + 1;
        }
    }
    const void* found = std::memchr(from, '<', static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// One field as its data specifier declares it: "<" name ":" length [":" type] ">".
struct Specifier {
    std::string_view name;
    const char* value = nullptr;
    std::size_t valueLength = 0;
};

// Reads "length [':' type] '>'" from `at`, just after the name's ':'; nullptr when the bytes
// there are not that. Most exports declare one digit, which is read without a loop.
const char* ReadLength(const char* at, const char* end, std::size_t& length) {
    if (end - at >= 2 && IsAsciiDigit(at[0]) && at[1] == '>') {
        length = static_cast<std::size_t>(at[0] - '0');
        return at + 2;
    }
    const char* digits = at;
    length = 0;
    for (; at != end && IsAsciiDigit(*at) && at - digits < kMaxLengthDigits; ++at) {
        length = length * 10 + static_cast<std::size_t>(*at - '0');
    }
    if (at == digits) {
        return nullptr;
    }
    if (at != end && *at == ':') {
        if (end - at < 2 || !IsAsciiLetter(at[1])) {
            return nullptr;
        }
        at += 2;
    }
    return at != end && *at == '>' ? at + 1 : nullptr;
}

// Reads the data specifier that begins at `open` (a '<'); false when the bytes there are not
// one, as with "<EOR>" or a '<' in text between fields. The first `knownNameBytes` bytes of the
// name are known to hold no ':', '<' or '>'.
bool ReadSpecifier(const char* open, const char* end, std::size_t knownNameBytes,
                   Specifier& specifier) {
    const char* name = open + 1;
    const char* colon = NameStop(name + knownNameBytes, end);
    if (colon == name || colon == end || *colon != ':') {
        return false;
    }
    specifier.name = std::string_view(name, static_cast<std::size_t>(colon - name));
    specifier.value = ReadLength(colon + 1, end, specifier.valueLength);
    return specifier.value != nullptr;
}

// The same as comparing with a string_view, with the length known here so the compiler
// compares the bytes without a call: this runs for every field up to the times.
template <std::size_t Size>
bool NameIs(std::string_view name, const char (&wanted)[Size]) {
    return name.size() == Size - 1 && std::memcmp(name.data(), wanted, Size - 1) == 0;
}

TimeField FieldAt(const char* lineStart, const char* open, const Specifier& specifier) {
    return {static_cast<int>(open - lineStart), static_cast<int>(specifier.value - lineStart),
            static_cast<int>(specifier.valueLength)};
}

RecordLineShape ShapeOf(bool foundTimeOn, bool foundTimeOff, const TimeField& timeOff) {
    if (!foundTimeOn) {
        return RecordLineShape::TimeOnMissing;
    }
    if (!foundTimeOff) {
        return RecordLineShape::TimeOffMissing;
    }
    return timeOff.valueLength == 0 ? RecordLineShape::TimeOffEmpty : RecordLineShape::Rewritable;
}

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
    int canonicalSize = static_cast<int>(kTimeOnTag.size()) + 2 + DecimalDigits(valueLength);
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

std::string_view ValueOf(std::string_view line, const TimeField& field) {
    return line.substr(static_cast<std::size_t>(field.valueStart),
                       static_cast<std::size_t>(field.valueLength));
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

}  // namespace

RecordScan ScanRecordLine(std::string_view line) {
    RecordScan scan;
    if (line.substr(0, kRecordMarker.size()) != kRecordMarker) {
        return scan;
    }
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    bool foundTimeOn = false;
    bool foundTimeOff = false;
    // The marker's own name bytes need no second look.
    std::size_t knownNameBytes = kRecordMarker.size() - 1;
    for (const char* open = begin; open != end; knownNameBytes = 0) {
        Specifier specifier;
        if (!ReadSpecifier(open, end, knownNameBytes, specifier)) {
            open = NextOpeningBracket(open + 1, end);
            continue;
        }
        if (static_cast<std::size_t>(end - specifier.value) < specifier.valueLength) {
            break;  // the value runs past the line's end: no field from here on can be trusted
        }
        if (!foundTimeOn && NameIs(specifier.name, "TIME_ON")) {
            scan.timeOn = FieldAt(begin, open, specifier);
            foundTimeOn = true;
        } else if (!foundTimeOff && NameIs(specifier.name, "TIME_OFF")) {
            scan.timeOff = FieldAt(begin, open, specifier);
            foundTimeOff = true;
        }
        if (foundTimeOn && foundTimeOff) {
            break;
        }
        open = NextOpeningBracket(specifier.value + specifier.valueLength, end);
    }
    scan.shape = ShapeOf(foundTimeOn, foundTimeOff, scan.timeOff);
    return scan;
}

bool RewriteTimeOnInPlace(CString& line, const RecordScan& scan) {
    if (!scan.IsRewritable()) {
        return false;
    }
    const TimeField& timeOn = scan.timeOn;
    std::string_view value = ValueOf(line.View(), scan.timeOff);
    if (!HasSpecifierFor(timeOn, scan.timeOff.valueLength)) {
        char buffer[kMaxSpecifierSize];
        // Built before the line changes: `value` points into the line.
        CString field = CString(TimeOnSpecifier(scan.timeOff.valueLength, buffer)) + CString(value);
        line.Delete(timeOn.start, timeOn.End() - timeOn.start);
        line.Insert(timeOn.start, field);
        return true;
    }
    // The usual record: same specifier, so only the value's bytes can differ.
    if (ValueOf(line.View(), timeOn) == value) {
        return false;
    }
    std::string& bytes = line.Buffer();
    std::copy(value.begin(), value.end(), bytes.begin() + timeOn.valueStart);
    return true;
}

CString RewriteTimeOn(const CString& line) {
    CString result = line;
    RewriteTimeOnInPlace(result, ScanRecordLine(line.View()));
    return result;
}

bool EndsBeforeItStarts(std::string_view line, const RecordScan& scan) {
    if (!scan.IsRewritable()) {
        return false;
    }
    long on = SecondsOfDay(ValueOf(line, scan.timeOn));
    long off = SecondsOfDay(ValueOf(line, scan.timeOff));
    return on >= 0 && off >= 0 && off < on;
}
