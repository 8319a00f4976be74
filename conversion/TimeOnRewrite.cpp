// conversion/TimeOnRewrite.cpp: walking a record's fields to its two times, and moving TIME_OFF's
// value over.
#include "conversion/TimeOnRewrite.h"

#include <algorithm>
#include <array>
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
// The low n bytes of a word, for n from 0 to 8.
constexpr std::array<std::uint64_t, 9> LowByteMasks() {
    std::array<std::uint64_t, 9> masks{};
    for (std::size_t count = 1; count < masks.size(); ++count) {
        masks[count] = (masks[count - 1] << 8) | 0xFF;
    }
    return masks;
}
constexpr std::array<std::uint64_t, 9> kLowBytes = LowByteMasks();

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

// What follows a name's first stop: the field's value when the bytes from `open` are a data
// specifier, no value otherwise. A one-digit length is by far the most common and is read here.
inline Value SpecifierValue(const char* open, const char* stop, const char* end) {
    if (*stop != ':' || stop == open + 1) {
        return {nullptr, 0};
    }
    unsigned digit = static_cast<unsigned char>(stop[1]) - unsigned{'0'};
    return digit <= 9 && stop[2] == '>' ? Value{stop + 3, digit} : ReadLength(stop + 1, end);
}

// A value must lie within the line; the bytes after it may look like the rest of a specifier.
bool WithinLine(Value value, const char* end) {
    return value.start <= end && value.length <= static_cast<std::size_t>(end - value.start);
}

enum TimeName : std::uint8_t { kNotATime, kTimeOn, kTimeOff };

// A name and the stop after it, read as one word from the byte after '<': "TIME_ON:" holds its
// one stop, and after "TIME_OFF" the stop must come next.
constexpr std::uint64_t kTimeOnAndColon = Pack("TIME_ON:");

TimeName TimeNameAt(const char* open, const char* stop) {
    std::uint64_t name = Load8(open + 1);
    return name == kTimeOnAndColon                    ? kTimeOn
           : name == kTimeOffName && stop == open + 9 ? kTimeOff
                                                      : kNotATime;
}

// A data field the walk came to: its '<', the ':' after its name, and its value. No open when the
// walk has ended.
struct Field {
    const char* open;
    const char* stop;
    Value value;
    TimeName time;

    const char* ValueEnd() const { return value.start + value.length; }
};

constexpr Field kWalkEnded{nullptr, nullptr, {nullptr, 0}, kNotATime};

// The first data field from the '<' at `open`, whose name's first stop is `stop`, on: a '<' that
// does not begin a data specifier is text, and the walk goes on at the next '<'.
Field FieldFrom(const char* open, const char* stop, const char* end) {
    for (;;) {
        if (stop >= end) {
            return kWalkEnded;
        }
        Value value = SpecifierValue(open, stop, end);
        if (value.start != nullptr) {
            // A value running past the line's end: no field from here on can be trusted.
            return WithinLine(value, end) ? Field{open, stop, value, TimeNameAt(open, stop)}
                                          : kWalkEnded;
        }
        open = NextOpeningBracket(open + 1, end);
        if (open == nullptr) {
            return kWalkEnded;
        }
        stop = NameStop(open + 1, end);
    }
}

// The first data field after a value (or text) that ends at `from`.
Field NextField(const char* from, const char* end) {
    const char* open = NextOpeningBracket(from, end);
    return open == nullptr ? kWalkEnded : FieldFrom(open, NameStop(open + 1, end), end);
}

// The marker's field; its name needs no look.
Field FirstField(const char* begin, const char* end) {
    const char* afterName = begin + kRecordMarker.size();
    return FieldFrom(begin, *afterName == ':' ? afterName : NameStop(afterName, end), end);
}

using Expected = RecordScanner::ExpectedSpecifier;
constexpr std::ptrdiff_t kKeptBytes = sizeof Expected::bytes;

constexpr std::uint32_t BitsFor(unsigned size) {
    return size == 0 ? std::uint32_t{1} << 16 : (std::uint32_t{1} << size) - 1;
}

#if defined(__SSE2__)

// Which of the 16 bytes at a place in the line are the kept ones: one comparison, then a mask.
class KeptComparison {
  public:
    KeptComparison(const char* at, const Expected& expected) {
        __m128i seen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i kept = _mm_load_si128(reinterpret_cast<const __m128i*>(expected.bytes));
        m_same = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(seen, kept)));
    }

    // True when the first `size` bytes (`bits`: a bit for each) are the kept ones; never for
    // none.
    bool Covers(unsigned /*size*/, std::uint32_t bits) const { return (m_same & bits) == bits; }

  private:
    std::uint32_t m_same;
};

#else

// Without SSE2: eight bytes at a time, when asked.
class KeptComparison {
  public:
    KeptComparison(const char* at, const Expected& expected) : m_at(at), m_kept(expected.bytes) {}

    bool Covers(unsigned size, std::uint32_t /*bits*/) const {
        std::uint64_t low = (Load8(m_at) ^ Load8(m_kept)) & LowBytes(size);
        std::uint64_t high =
            (Load8(m_at + 8) ^ Load8(m_kept + 8)) & (size > 8 ? LowBytes(size - 8) : 0);
        return (low | high) == 0 && size != 0;
    }

  private:
    static std::uint64_t LowBytes(unsigned count) {
        return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    }

    const char* m_at;
    const char* m_kept;
};

#endif

// Keeps how `field` followed a value ending at `from`, when its specifier ends within the bytes
// kept and no text lies before it; forgets the entry otherwise.
void Keep(Expected& expected, const char* from, const Field& field) {
    expected.nameSize = 0;
    expected.wholeSize = 0;
    expected.nameBits = expected.wholeBits = BitsFor(0);
    if (field.open == nullptr || field.stop - from >= kKeptBytes ||
        std::memchr(from, '<', static_cast<std::size_t>(field.open - from)) != nullptr) {
        return;
    }
    std::memcpy(expected.bytes, from, sizeof expected.bytes);
    expected.nameSize = static_cast<std::uint8_t>(field.stop - from + 1);
    expected.nameBits = BitsFor(expected.nameSize);
    expected.open = static_cast<std::uint8_t>(field.open - from);
    expected.time = field.time;
    if (field.value.start == field.stop + 3 && field.value.start - from <= kKeptBytes) {
        expected.wholeSize = static_cast<std::uint8_t>(field.value.start - from);
        expected.wholeBits = BitsFor(expected.wholeSize);
        expected.valueEnd = static_cast<std::uint8_t>(field.ValueEnd() - from);
    }
}

// The field after a value ending at `from` when the line does not hold the kept bytes through a
// one-digit length: read from the name on when the line holds the kept name, searched for
// otherwise, and then kept for the next record.
[[gnu::noinline]] Field FieldNotAsExpected(Expected& expected, const char* from, const char* end,
                                           bool& keptAnew) {
    if (KeptComparison(from, expected).Covers(expected.nameSize, expected.nameBits)) {
        return FieldFrom(from + expected.open, from + expected.nameSize - 1, end);
    }
    Field field = NextField(from, end);
    Keep(expected, from, field);
    keptAnew = true;
    return field;
}

// Notes a record's two time fields in its scan as the walk comes to them. The scan is written
// where it will be returned: a scan built member by member and then copied whole makes the
// processor wait for each small store before the wide load that copies it.
class TimesFound {
  public:
    TimesFound(const char* begin, RecordScan& scan) : m_begin(begin), m_scan(scan) {}

    // Notes `field` if it is the first TIME_ON or TIME_OFF; true once both are found.
    bool Note(const Field& field) {
        if (field.time == kTimeOn && !m_foundOn) {
            m_scan.timeOn = At(field);
            m_foundOn = true;
        } else if (field.time == kTimeOff && !m_foundOff) {
            m_scan.timeOff = At(field);
            m_foundOff = true;
        }
        return m_foundOn && m_foundOff;
    }

    bool NoneFound() const { return !m_foundOn && !m_foundOff; }

    // Notes both times at once, when none was found before them: `on` and `off` count from
    // `from`.
    void NoteBoth(const char* from, const TimeField& on, const TimeField& off) {
        int base = static_cast<int>(from - m_begin);
        m_scan.timeOn = on;
        m_scan.timeOff = off;
        m_scan.timeOn.start += base;
        m_scan.timeOn.valueStart += base;
        m_scan.timeOff.start += base;
        m_scan.timeOff.valueStart += base;
        m_foundOn = m_foundOff = true;
    }

    // Gives the scan its shape once the walk has ended.
    void Finish() {
        m_scan.shape = !m_foundOn                        ? RecordLineShape::TimeOnMissing
                       : !m_foundOff                     ? RecordLineShape::TimeOffMissing
                       : m_scan.timeOff.valueLength == 0 ? RecordLineShape::TimeOffEmpty
                                                         : RecordLineShape::Rewritable;
    }

  private:
    TimeField At(const Field& field) const {
        return {static_cast<int>(field.open - m_begin),
                static_cast<int>(field.value.start - m_begin),
                static_cast<int>(field.value.length)};
    }

    const char* m_begin;
    RecordScan& m_scan;
    bool m_foundOn = false;
    bool m_foundOff = false;
};

// The next field of a record with more fields before its times than are kept: found by search
// alone, out of the way of the usual record's path.
[[gnu::noinline]] Field NextFieldSearched(const char* from, const char* end) {
    return NextField(from, end);
}

// The end of the value whose specifier's name ends at the ':' at `stop`, when its length is one
// digit; none otherwise.
const char* OneDigitValueEnd(const char* stop) {
    unsigned digit = static_cast<unsigned char>(stop[1]) - unsigned{'0'};
    return digit <= 9 && stop[2] == '>' ? stop + 3 + digit : nullptr;
}

// The same for a length of one or two digits (a call with a portable prefix and suffix has ten
// characters or more).
const char* ShortLengthValueEnd(const char* stop) {
    unsigned tens = static_cast<unsigned char>(stop[1]) - unsigned{'0'};
    unsigned units = static_cast<unsigned char>(stop[2]) - unsigned{'0'};
    if (tens > 9) {
        return nullptr;
    }
    if (stop[2] == '>') {
        return stop + 3 + tens;
    }
    return units <= 9 && stop[3] == '>' ? stop + 4 + tens * 10 + units : nullptr;
}

// The end of the marker's value when its specifier is the usual "<STATION_CALLSIGN:n>"; none
// otherwise.
const char* UsualMarkerValueEnd(const char* begin) {
    const char* stop = begin + kRecordMarker.size();
    return *stop == ':' ? OneDigitValueEnd(stop) : nullptr;
}

// The walk over [begin, end), which may be read kLinePadding bytes past its end. At each '<': a
// data specifier ("<" name ":" length [":" type] ">") starts a field whose value is skipped by
// its declared length; any other '<' is text. onField(field) sees each field; true stops the
// walk.
template <class OnField>
void WalkFields(const char* begin, const char* end, OnField onField) {
    for (Field field = FirstField(begin, end); field.open != nullptr;
         field = NextField(field.ValueEnd(), end)) {
        if (onField(field)) {
            return;
        }
    }
}

RecordScan ScanTimeFields(const char* begin, const char* end) {
    RecordScan scan;
    TimesFound times(begin, scan);
    WalkFields(begin, end, [&](const Field& field) { return times.Note(field); });
    times.Finish();
    return scan;
}

// `line` and, after it, the room the walk may read past its end.
std::string PaddedCopy(std::string_view line) {
    std::string padded(line);
    padded.append(kLinePadding, '\0');
    return padded;
}

using Stretch = RecordScanner::ExpectedStretch;

// A stretch is compared 64 bytes at once, so it is made only when it covers more than the 32
// bytes of padding after a line: then those 64 bytes lie within the line and its padding.
constexpr unsigned kShortestStretch = 33;

// Runs the kept fields from `first` on together, up to the value of the later of the two times;
// false when a field on the way has no one-digit length or the stretch would not fit.
bool RunTogether(const Expected* kept, std::size_t count, std::size_t first, Stretch& stretch) {
    Stretch made;
    unsigned offset = 0;
    bool foundOn = false;
    bool foundOff = false;
    for (std::size_t index = first; index < count; ++index) {
        const Expected& field = kept[index];
        if (field.wholeSize == 0 || offset + field.valueEnd > sizeof made.bytes) {
            return false;
        }
        std::memcpy(made.bytes + offset, field.bytes, field.wholeSize);
        made.wanted |= ((std::uint64_t{1} << field.wholeSize) - 1) << offset;
        TimeField time{static_cast<int>(offset + field.open),
                       static_cast<int>(offset + field.wholeSize),
                       static_cast<int>(field.valueEnd - field.wholeSize)};
        if (field.time == kTimeOn && !foundOn) {
            made.timeOn = time;
            foundOn = true;
        } else if (field.time == kTimeOff && !foundOff) {
            made.timeOff = time;
            foundOff = true;
        }
        offset += field.valueEnd;
        if (foundOn && foundOff && offset >= kShortestStretch) {
            made.size = offset;
            made.firstField = first;
            for (unsigned byte = 0; byte < sizeof made.bytes; ++byte) {
                if ((made.wanted >> byte) & 1) {
                    made.wantedBytes[byte / 8] |= std::uint64_t{0xFF} << (8 * (byte % 8));
                }
            }
            stretch = made;
            return true;
        }
    }
    return false;
}

#if defined(__SSE2__)

// True when the stretch's kept bytes are at `from`.
bool StretchAt(const char* from, const Stretch& stretch) {
    auto bitsOf = [&](unsigned chunk) {
        __m128i seen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * chunk));
        __m128i kept = _mm_load_si128(reinterpret_cast<const __m128i*>(stretch.bytes + 16 * chunk));
        return std::uint64_t{
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(seen, kept)))};
    };
    std::uint64_t same = bitsOf(0) | bitsOf(1) << 16 | bitsOf(2) << 32 | bitsOf(3) << 48;
    return (same & stretch.wanted) == stretch.wanted;
}

#else

// Without SSE2, eight bytes at a time.
bool StretchAt(const char* from, const Stretch& stretch) {
    for (unsigned word = 0; word < 8; ++word) {
        std::uint64_t differing = Load8(from + 8 * word) ^ Load8(stretch.bytes + 8 * word);
        if ((differing & stretch.wantedBytes[word]) != 0) {
            return false;
        }
    }
    return true;
}

#endif

// What a scan learnt of the kept bytes themselves.
struct KeptNews {
    bool keptAnew = false;       // a kept field was replaced
    bool stretchMissed = false;  // the stretch's bytes were not the record's
};

// Notes the record's times, each field after the first looked for first as the kept bytes say,
// and the fields of the stretch all at once.
KeptNews NoteTimes(const char* begin, const char* end, Expected* expectedFirst,
                   Expected* expectedEnd, const Stretch& stretch, TimesFound& times) {
    KeptNews news;
    Field field;
    const char* from = UsualMarkerValueEnd(begin);
    if (from == nullptr) {
        field = FirstField(begin, end);
        if (field.open == nullptr || times.Note(field)) {
            return news;
        }
        from = field.ValueEnd();
    } else if (from > end) {
        return news;  // the marker's value runs past the line's end
    }
    const Expected* stretchStart = expectedFirst + stretch.firstField;
    // The kept bytes hold no '<' before their '<' and no stop between it and the ':', so where
    // they are the line's bytes a search would find the same '<' and the same ':'.
    for (Expected* next = expectedFirst; next != expectedEnd; ++next) {
        if (next == stretchStart && times.NoneFound() && from + stretch.size <= end) {
            if (StretchAt(from, stretch)) {
                times.NoteBoth(from, stretch.timeOn, stretch.timeOff);
                return news;
            }
            news.stretchMissed = true;
        }
        Expected& expected = *next;
        const char* stop = from + expected.nameSize - 1;
        KeptComparison kept(from, expected);
        const char* valueEnd =
            kept.Covers(expected.wholeSize, expected.wholeBits) ? from + expected.valueEnd
            : kept.Covers(expected.nameSize, expected.nameBits) ? ShortLengthValueEnd(stop)
                                                                : nullptr;
        if (valueEnd == nullptr) {
            field = FieldNotAsExpected(expected, from, end, news.keptAnew);
            if (field.open == nullptr || times.Note(field)) {
                return news;
            }
            from = field.ValueEnd();
            continue;
        }
        if (valueEnd > end) {
            // A specifier of one or two digits: a search would end at its stop or its length if
            // either lay past the line's end, or at its value.
            return news;
        }
        if (expected.time != kNotATime) {
            const char* valueStart = stop[2] == '>' ? stop + 3 : stop + 4;
            Value value{valueStart, static_cast<std::size_t>(valueEnd - valueStart)};
            if (times.Note({from + expected.open, stop, value, TimeName{expected.time}})) {
                return news;
            }
        }
        from = valueEnd;
    }
    for (field = NextFieldSearched(from, end); field.open != nullptr && !times.Note(field);
         field = NextFieldSearched(field.ValueEnd(), end)) {
    }
    return news;
}

}  // namespace

RecordScan ScanRecordLine(const LineView& line) {
    if (!IsRecordLine(std::string_view(line.data, line.size))) {
        return {};
    }
    return ScanTimeFields(line.data, line.data + line.size);
}

RecordScan RecordScanner::Scan(const LineView& line) {
    RecordScan scan;
    if (IsRecordLine(std::string_view(line.data, line.size))) {
        TimesFound times(line.data, scan);
        KeptNews news = NoteTimes(line.data, line.data + line.size, m_expected.data(),
                                  m_expected.data() + m_expected.size(), m_stretch, times);
        times.Finish();
        if (news.stretchMissed) {
            m_stretchFrom = m_stretch.firstField + 1;
        }
        if (news.stretchMissed || news.keptAnew) {
            MakeStretch();
        }
    }
    return scan;
}

void RecordScanner::MakeStretch() {
    m_stretch.size = 0;
    m_stretch.firstField = m_expected.size();  // none: the scan never comes to it
    for (std::size_t first = m_stretchFrom; first < m_expected.size(); ++first) {
        if (RunTogether(m_expected.data(), m_expected.size(), first, m_stretch)) {
            return;
        }
    }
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
    WalkFields(padded.data(), padded.data() + line.size(), [&](const Field& field) {
        auto nameLength = static_cast<std::size_t>(field.stop - field.open - 1);
        if (std::string_view(field.open + 1, nameLength) != name) {
            return false;
        }
        found = line.substr(static_cast<std::size_t>(field.value.start - padded.data()),
                            field.value.length);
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
