// conversion/FieldWalk.cpp: a field's name, length and value, and the way to the next field.
#include "conversion/FieldWalk.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) && !defined(HALVRIN_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

namespace fieldwalk {

namespace {

// A declared length may have any number of digits, leading zeros included. Past this value it
// is already longer than any line can be, so it stops growing there: no digit count overflows
// it, with a 32-bit size_t as with a 64-bit one.
constexpr std::size_t kLongerThanAnyLine = SIZE_MAX / 16;

bool IsAsciiLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

constexpr std::uint64_t kTimeOffName = Pack("TIME_OFF");

#if defined(__SSE2__) && !defined(HALVRIN_PORTABLE_SCAN)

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

// Reads "length [':' type] '>'" from `at`, just after the name's ':'. (The walk reads the usual
// one-digit length itself; this is for the rest.)
[[gnu::noinline]] Value ReadLength(const char* at, const char* end) {
    const char* digits = at;
    std::size_t length = 0;
    for (; at < end && IsAsciiDigit(*at); ++at) {
        length = std::min(length * 10 + static_cast<std::size_t>(*at - '0'), kLongerThanAnyLine);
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

// What follows a name's first stop: the field's value when the bytes from `open` are a data
// specifier, no value otherwise. A one-digit length is by far the most common and is read here.
inline Value SpecifierValue(const char* open, const char* stop, const char* end) {
    if (*stop != ':' || stop == open + 1) {
        return {nullptr, 0};
    }
    if (const char* valueEnd = OneDigitValueEnd(stop)) {
        return {stop + 3, static_cast<std::size_t>(valueEnd - stop - 3)};
    }
    return ReadLength(stop + 1, end);
}

// A value must lie within the line; the bytes after it may look like the rest of a specifier.
bool WithinLine(Value value, const char* end) {
    return value.start <= end && value.length <= static_cast<std::size_t>(end - value.start);
}

// A name and the stop after it, read as one word from the byte after '<': "TIME_ON:" holds its
// one stop, and after "TIME_OFF" or "QSO_DATE" the stop must come next; "QSO_DATE_OFF" is the
// word "QSO_DATE" and four bytes more.
constexpr std::uint64_t kTimeOnAndColon = Pack("TIME_ON:");
constexpr std::uint64_t kQsoDateName = Pack("QSO_DATE");
constexpr std::uint64_t kOffSuffix = Pack("_OFF");

RuleName RuleNameAt(const char* open, const char* stop) {
    std::uint64_t name = Load8(open + 1);
    if (name == kTimeOnAndColon) {
        return kTimeOn;
    }
    if (stop == open + 9) {
        return name == kTimeOffName ? kTimeOff : name == kQsoDateName ? kQsoDate : kOtherName;
    }
    bool dateOff =
        stop == open + 13 && name == kQsoDateName && (Load8(open + 9) & kLowBytes[4]) == kOffSuffix;
    return dateOff ? kQsoDateOff : kOtherName;
}
}  // namespace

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
            return WithinLine(value, end) ? Field{open, stop, value, RuleNameAt(open, stop)}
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

// A field named QSO_DATE_OFF is found by the "F:" that ends its name, 12 bytes after its '<':
// after the times few names end in F, and a usual record has none there. Only one that can hold
// a date matters (the first such field decides, and one too short for a date means no date
// step), so the "F:" must leave room for at least "8>" and 8 digits before the line's end.
constexpr std::ptrdiff_t kLastLetterAt = 12;
constexpr std::ptrdiff_t kRoomAfterLastLetter = 12;
static_assert(kQsoDateOffStart.substr(kLastLetterAt) == "F:");

namespace {

// True when kQsoDateOffStart begins at `open`, a place before `end`.
bool StartsAt(const char* open, const char* end) {
    return open < end && std::memcmp(open, kQsoDateOffStart.data(), kQsoDateOffStart.size()) == 0;
}

}  // namespace

#if defined(__SSE2__) && !defined(HALVRIN_PORTABLE_SCAN)

// Thirty-two places a step: the usual step only asks whether an "F:" is there at all.
bool MayHoldQsoDateOff(const char* from, const char* end) {
    const __m128i letter = _mm_set1_epi8('F');
    const __m128i colon = _mm_set1_epi8(':');
    auto pairsAt = [&](const char* at) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(here, letter), _mm_cmpeq_epi8(next, colon));
    };
    for (const char* chunk = from + kLastLetterAt; chunk + kRoomAfterLastLetter <= end;
         chunk += 32) {
        __m128i low = pairsAt(chunk);
        __m128i high = pairsAt(chunk + 16);
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) {
            continue;
        }
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(low)) |
                    static_cast<unsigned>(_mm_movemask_epi8(high)) << 16;
        for (; hits != 0; hits &= hits - 1) {
            if (StartsAt(chunk + __builtin_ctz(hits) - kLastLetterAt, end)) {
                return true;
            }
        }
    }
    return false;
}

#else

// Eight places a step, for processors without SSE2.
bool MayHoldQsoDateOff(const char* from, const char* end) {
    for (const char* chunk = from + kLastLetterAt; chunk + kRoomAfterLastLetter <= end;
         chunk += 8) {
        std::uint64_t hits = ZeroBytes(Load8(chunk) ^ (kEveryByte * 'F')) &
                             ZeroBytes(Load8(chunk + 1) ^ (kEveryByte * ':'));
        for (; hits != 0; hits &= hits - 1) {
            if (StartsAt(chunk + (__builtin_ctzll(hits) >> 3) - kLastLetterAt, end)) {
                return true;
            }
        }
    }
    return false;
}

#endif

void WalkToDates(const char* from, const char* end, FieldsFound& found) {
    for (Field field = NextField(from, end); field.open != nullptr && !found.NoteDate(field);
         field = NextField(field.ValueEnd(), end)) {
    }
}
}  // namespace fieldwalk
