// conversion/TimeOnRewrite.cpp: walking a record's fields to its two times, and moving TIME_OFF's
// value over.
#include "conversion/TimeOnRewrite.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The walk below runs for every field up to the two times of every record, so it reads the
// line eight bytes at a time where it can, as a little-endian word on every system.
std::uint64_t Load8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

void Store8(char* at, std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    std::memcpy(at, &word, sizeof word);
}

constexpr std::uint64_t Pack(std::string_view name) {
    std::uint64_t word = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
        word = (word << 8) | static_cast<unsigned char>(name[i]);
    }
    return word;
}

constexpr std::uint64_t kTimeOnName = Pack("TIME_ON");
constexpr std::uint64_t kTimeOffName = Pack("TIME_OFF");
#if defined(__SSE2__)

// The first ':', '<' or '>' from `from` on; at or past `end` when there is none before it.
// Sixteen bytes a step, which covers nearly every field name at once.
const char* NameStop(const char* from, const char* end) {
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    for (; from < end; from += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i stops =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, colon),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, greater)));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (found != 0) {
            return from + __builtin_ctz(found);
        }
    }
    return end;
}

#else

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kEveryHighBit = 0x8080808080808080u;

// The high bit of each zero byte of `word`; exact for the lowest such byte, approximate above.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return (word - kEveryByte) & ~word & kEveryHighBit;
}

bool EndsAName(char ch) {
    return ch == ':' || ch == '<' || ch == '>';
}

// The same eight bytes a step, for processors without SSE2 (the 32-bit release runs on some).
// ':', '<' and '>' are 0x3A, 0x3C and 0x3E, so setting bits 1 and 2 of every byte turns them
// into 0x3E, and one test finds them (and a few others, such as '8', which are passed over).
const char* NameStop(const char* from, const char* end) {
    for (; from < end; from += 8) {
        std::uint64_t candidates =
            ZeroBytes((Load8(from) | (kEveryByte * 0x06)) ^ (kEveryByte * 0x3E));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* hit = from + (__builtin_ctzll(candidates) >> 3);
            if (hit >= end) {
                return end;
            }
            if (EndsAName(*hit)) {
                return hit;
            }
        }
    }
    return end;
}

#endif

// The next '<' from `from` (at most `end`) on, or nullptr. Exports put at most a blank between
// a value and the next field, so two bytes are looked at before a search.
const char* NextOpeningBracket(const char* from, const char* end) {
    if (from[0] == '<') {
        return from < end ? from : nullptr;
    }
    if (from[1] == '<') {
        return from + 1 < end ? from + 1 : nullptr;
    }
    return from + 1 < end ? static_cast<const char*>(std::memchr(
                                from + 2, '<', static_cast<std::size_t>(end - from - 2)))
                          : nullptr;
}

// Where a field's value starts, and how long it is; no start when the bytes are not a data
// specifier.
struct Value {
    const char* start;
    std::size_t length;
};

// Reads "length [':' type] '>'" from `at`, just after the name's ':'. (The walk reads the usual
// one-digit length itself; this is for the rest.)
[[gnu::noinline]] Value ReadLength(const char* at, const char* end) {
    const char* digits = at;
    std::size_t length = 0;
    for (; at < end && IsAsciiDigit(*at) && at - digits < kMaxLengthDigits; ++at) {
        length = length * 10 + static_cast<std::size_t>(*at - '0');
    }
    if (at == digits) {
        return {nullptr, 0};
    }
    if (at < end && *at == ':') {
        if (end - at < 2 || !IsAsciiLetter(at[1])) {
            return {nullptr, 0};
        }
        at += 2;
    }
    return {at < end && *at == '>' ? at + 1 : nullptr, length};
}

// Asked of every line: two words and a byte, not a call.
constexpr std::uint64_t kMarkerHead = Pack(kRecordMarker.substr(0, 8));
constexpr std::uint64_t kMarkerMiddle = Pack(kRecordMarker.substr(8, 8));
static_assert(kRecordMarker.size() == 17 && kRecordMarker[16] == 'N');

bool IsRecordLine(std::string_view line) {
    return line.size() >= kRecordMarker.size() && Load8(line.data()) == kMarkerHead &&
           Load8(line.data() + 8) == kMarkerMiddle && line[16] == 'N';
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
        std::uint64_t mask = size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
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

RecordScan ShapedScan(RecordScan scan, bool foundOn, bool foundOff) {
    scan.shape = !foundOn                        ? RecordLineShape::TimeOnMissing
                 : !foundOff                     ? RecordLineShape::TimeOffMissing
                 : scan.timeOff.valueLength == 0 ? RecordLineShape::TimeOffEmpty
                                                 : RecordLineShape::Rewritable;
    return scan;
}

// Notes the field at `open` in `scan` if it is the first TIME_ON or TIME_OFF of the line.
void NoteTimeField(const char* begin, const char* open, const char* colon, Value value,
                   RecordScan& scan, bool& foundOn, bool& foundOff) {
    std::ptrdiff_t nameLength = colon - open - 1;
    TimeField field{static_cast<int>(open - begin), static_cast<int>(value.start - begin),
                    static_cast<int>(value.length)};
    if (nameLength == 7 && !foundOn && (Load8(open + 1) & 0x00FFFFFFFFFFFFFFu) == kTimeOnName) {
        scan.timeOn = field;
        foundOn = true;
    } else if (nameLength == 8 && !foundOff && Load8(open + 1) == kTimeOffName) {
        scan.timeOff = field;
        foundOff = true;
    }
}

// The walk over [begin, end), which may be read kLinePadding bytes past its end. At each '<': a
// data specifier ("<" name ":" length [":" type] ">") starts a field whose value is skipped by
// its declared length; any other '<' is text. A value running past the line's end ends the walk.
// onField(open, colon, value) sees each field, its name between the two; true stops the walk.
template <class OnField>
[[gnu::always_inline]] inline void WalkFields(const char* begin, const char* end, OnField onField) {
    const char* open = begin;
    // The marker's own name bytes need no look.
    std::size_t knownNameBytes = kRecordMarker.size();
    while (open != nullptr) {
        const char* colon = NameStop(open + knownNameBytes, end);
        knownNameBytes = 1;
        if (colon >= end) {
            return;
        }
        Value value{nullptr, 0};
        if (*colon == ':' && colon != open + 1) {
            unsigned digit = static_cast<unsigned char>(colon[1]) - unsigned{'0'};
            value = digit <= 9 && colon[2] == '>' ? Value{colon + 3, digit}
                                                  : ReadLength(colon + 1, end);
        }
        if (value.start == nullptr) {
            // Not a data specifier: text, up to the next '<'.
            open = NextOpeningBracket(open + 1, end);
            continue;
        }
        if (static_cast<std::ptrdiff_t>(value.length) > end - value.start) {
            return;  // the value runs past the line's end: no field from here on can be trusted
        }
        if (onField(open, colon, value)) {
            return;
        }
        open = NextOpeningBracket(value.start + value.length, end);
    }
}

RecordScan ScanTimeFields(const char* begin, const char* end) {
    RecordScan scan;
    bool foundOn = false;
    bool foundOff = false;
    WalkFields(begin, end, [&](const char* open, const char* colon, Value value) {
        if (open[1] == 'T') {
            NoteTimeField(begin, open, colon, value, scan, foundOn, foundOff);
            return foundOn && foundOff;
        }
        return false;
    });
    return ShapedScan(scan, foundOn, foundOff);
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
    return ScanTimeFields(line.data, line.data + line.size);
}

RecordScan ScanRecordLine(std::string_view line) {
    if (!IsRecordLine(line)) {
        return {};
    }
    std::string padded = PaddedCopy(line);
    return ScanTimeFields(padded.data(), padded.data() + line.size());
}

std::optional<std::string_view> RecordFieldValue(std::string_view line, std::string_view name) {
    if (!IsRecordLine(line)) {
        return std::nullopt;
    }
    std::string padded = PaddedCopy(line);
    std::optional<std::string_view> found;
    WalkFields(
        padded.data(), padded.data() + line.size(),
        [&](const char* open, const char* colon, Value value) {
            if (std::string_view(open + 1, static_cast<std::size_t>(colon - open - 1)) != name) {
                return false;
            }
            found =
                line.substr(static_cast<std::size_t>(value.start - padded.data()), value.length);
            return true;
        });
    return found;
}

bool WouldChange(std::string_view line, const RecordScan& scan) {
    return scan.IsRewritable() && (!HasSpecifierFor(scan.timeOn, scan.timeOff.valueLength) ||
                                   scan.timeOn.ValueIn(line) != scan.timeOff.ValueIn(line));
}

bool RewriteTimeOnInPlace(LineView& line, const RecordScan& scan, std::string& scratch) {
    if (!scan.IsRewritable()) {
        return false;
    }
    const TimeField& timeOn = scan.timeOn;
    const TimeField& timeOff = scan.timeOff;
    if (HasSpecifierFor(timeOn, timeOff.valueLength)) {
        // The usual record: the same specifier, so only the value's bytes can differ.
        return CopyValue(line.data + timeOff.valueStart, line.data + timeOn.valueStart,
                         static_cast<std::size_t>(timeOff.valueLength));
    }
    std::string_view text(line.data, line.size);
    char buffer[kMaxSpecifierSize];
    scratch.assign(text.substr(0, static_cast<std::size_t>(timeOn.start)));
    scratch += TimeOnSpecifier(timeOff.valueLength, buffer);
    scratch += timeOff.ValueIn(text);
    scratch += text.substr(static_cast<std::size_t>(timeOn.End()));
    line.data = scratch.data();
    line.size = scratch.size();
    return true;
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
