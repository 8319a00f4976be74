// conversion/RecordScanner.cpp: each field of a record compared with the bytes kept from the
// records before, and the usual record's fields compared all at once.
#include "conversion/RecordScanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && !defined(HALVRIN_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

#include "conversion/FieldWalk.h"

namespace {

using namespace fieldwalk;

using Expected = RecordScanner::ExpectedSpecifier;

constexpr std::ptrdiff_t kKeptBytes = sizeof Expected::bytes;

constexpr std::uint32_t BitsFor(unsigned size) {
    return size == 0 ? std::uint32_t{1} << 16 : (std::uint32_t{1} << size) - 1;
}

#if defined(__SSE2__) && !defined(HALVRIN_PORTABLE_SCAN)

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
        std::uint64_t low = (Load8(m_at) ^ Load8(m_kept)) & kLowBytes[size < 8 ? size : 8];
        std::uint64_t high =
            (Load8(m_at + 8) ^ Load8(m_kept + 8)) & kLowBytes[size > 8 ? size - 8 : 0];
        return (low | high) == 0 && size != 0;
    }

  private:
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
    expected.name = field.name;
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

// The next field of a record with more fields before its times than are kept: found by search
// alone, out of the way of the usual record's path.
[[gnu::noinline]] Field NextFieldSearched(const char* from, const char* end) {
    return NextField(from, end);
}

// OneDigitValueEnd for a length of one or two digits (a call with a portable prefix and suffix
// has ten characters or more).
const char* ShortLengthValueEnd(const char* stop) {
    if (const char* valueEnd = OneDigitValueEnd(stop)) {
        return valueEnd;
    }
    unsigned tens = static_cast<unsigned char>(stop[1]) - unsigned{'0'};
    unsigned units = static_cast<unsigned char>(stop[2]) - unsigned{'0'};
    return tens <= 9 && units <= 9 && stop[3] == '>' ? stop + 4 + tens * 10 + units : nullptr;
}

// The end of the marker's value when its specifier is the usual "<STATION_CALLSIGN:n>"; none
// otherwise.
const char* UsualMarkerValueEnd(const char* begin) {
    const char* stop = begin + kRecordMarker.size();
    return *stop == ':' ? OneDigitValueEnd(stop) : nullptr;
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
    unsigned timesFound = 0;
    for (std::size_t index = first; index < count; ++index) {
        const Expected& field = kept[index];
        if (field.wholeSize == 0 || offset + field.valueEnd > sizeof made.bytes) {
            return false;
        }
        std::memcpy(made.bytes + offset, field.bytes, field.wholeSize);
        made.wanted |= ((std::uint64_t{1} << field.wholeSize) - 1) << offset;
        TimeField where{static_cast<int>(offset + field.open),
                        static_cast<int>(offset + field.wholeSize),
                        static_cast<int>(field.valueEnd - field.wholeSize)};
        auto name = RuleName{field.name};
        if (made.ruleFields.NoteFirst(name, where) && (name == kTimeOn || name == kTimeOff)) {
            ++timesFound;
        }
        offset += field.valueEnd;
        if (timesFound == 2 && offset >= kShortestStretch) {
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

#if defined(__SSE2__) && !defined(HALVRIN_PORTABLE_SCAN)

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

// Notes the record's times (and the dates on the way), each field after the first looked for
// first as the kept bytes say, and the fields of the stretch all at once.
KeptNews NoteTimes(const char* begin, const char* end, Expected* expectedFirst,
                   Expected* expectedEnd, const Stretch& stretch, FieldsFound& times) {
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
                times.NoteStretchTimes(from, stretch.ruleFields);
                times.NoteStretchDates(from, stretch.ruleFields);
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
        if (expected.name != kOtherName) {
            const char* valueStart = stop[2] == '>' ? stop + 3 : stop + 4;
            Value value{valueStart, static_cast<std::size_t>(valueEnd - valueStart)};
            if (times.Note({from + expected.open, stop, value, RuleName{expected.name}})) {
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

// Where the stretch starts in a usual record of a log whose records look alike: the marker with a
// one-digit length, each kept field before the stretch as kept (its name, a length of one or two
// digits, none of the rule's), then the stretch's bytes. None when the record is not so: the
// fields are then looked for one by one. Where it is so, that look would come to the same place
// and change nothing it keeps.
const char* UsualStretchStart(const char* begin, const char* end, const Expected* kept,
                              const Stretch& stretch) {
    const char* from = UsualMarkerValueEnd(begin);
    if (from == nullptr || stretch.size == 0) {
        return nullptr;
    }
    for (const Expected* field = kept; field != kept + stretch.firstField; ++field) {
        KeptComparison same(from, *field);
        const char* valueEnd = same.Covers(field->wholeSize, field->wholeBits)
                                   ? from + field->valueEnd
                               : same.Covers(field->nameSize, field->nameBits)
                                   ? ShortLengthValueEnd(from + field->nameSize - 1)
                                   : nullptr;
        if (valueEnd == nullptr || valueEnd > end || field->name != kOtherName) {
            return nullptr;
        }
        from = valueEnd;
    }
    return from + stretch.size <= end && StretchAt(from, stretch) ? from : nullptr;
}
}  // namespace

RecordScan RecordScanner::Scan(const LineView& line) {
    RecordScan scan;
    if (IsRecordLine(std::string_view(line.data, line.size))) {
        const char* end = line.data + line.size;
        FieldsFound found(line.data, scan);
        if (const char* from = UsualStretchStart(line.data, end, m_expected.data(), m_stretch)) {
            found.NoteStretchTimes(from, m_stretch.ruleFields);
            // The usual record of a log without end dates has none after the times either: its
            // dates need not be noted.
            const char* timesEnd = from + m_stretch.size;
            if (m_stretch.ruleFields.qsoDateOff != kNoField || MayHoldQsoDateOff(timesEnd, end)) {
                found.NoteStretchDates(from, m_stretch.ruleFields);
                FindDatesAfter(timesEnd, end, found);
            }
        } else {
            LookFieldByField(line.data, end, found);
            FindDatesAfter(found.TimesEnd(), end, found);
        }
        found.Finish();
    }
    return scan;
}

void RecordScanner::LookFieldByField(const char* begin, const char* end, FieldsFound& found) {
    KeptNews news = NoteTimes(begin, end, m_expected.data(), m_expected.data() + m_expected.size(),
                              m_stretch, found);
    if (news.stretchMissed) {
        m_stretchFrom = m_stretch.firstField + 1;
    }
    if (news.stretchMissed || news.keptAnew) {
        MakeStretch();
    }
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
