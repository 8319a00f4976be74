// conversion/FieldWalk.h: walking a record line's fields by their declared lengths; the rule and
// the scanner that follows a log's records both walk this way.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/TimeOnRewrite.h"

namespace fieldwalk {

constexpr std::string_view kRecordMarker = "<STATION_CALLSIGN";

inline bool IsAsciiDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The walk runs for every field up to the two times of every record, so it reads the line eight
// bytes at a time where it can, as a little-endian word on every system.
inline std::uint64_t Load8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

inline void Store8(char* at, std::uint64_t word) {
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

// The low n bytes of a word, for n from 0 to 8.
constexpr std::array<std::uint64_t, 9> LowByteMasks() {
    std::array<std::uint64_t, 9> masks{};
    for (std::size_t count = 1; count < masks.size(); ++count) {
        masks[count] = (masks[count - 1] << 8) | 0xFF;
    }
    return masks;
}

constexpr std::array<std::uint64_t, 9> kLowBytes = LowByteMasks();

// Where a field's value starts, and how long it is; no start when the bytes are not a data
// specifier.
struct Value {
    const char* start;
    std::size_t length;
};

// Asked of every line: two words and a byte, not a call.
constexpr std::uint64_t kMarkerHead = Pack(kRecordMarker.substr(0, 8));
constexpr std::uint64_t kMarkerMiddle = Pack(kRecordMarker.substr(8, 8));
static_assert(kRecordMarker.size() == 17 && kRecordMarker[16] == 'N');

inline bool IsRecordLine(std::string_view line) {
    return line.size() >= kRecordMarker.size() && Load8(line.data()) == kMarkerHead &&
           Load8(line.data() + 8) == kMarkerMiddle && line[16] == 'N';
}

// The end of the value whose specifier's name ends at the ':' at `stop`, when its length is one
// digit, by far the most common; none otherwise.
inline const char* OneDigitValueEnd(const char* stop) {
    unsigned digit = static_cast<unsigned char>(stop[1]) - unsigned{'0'};
    return digit <= 9 && stop[2] == '>' ? stop + 3 + digit : nullptr;
}

// Which of the fields the rule reads a field is, if any.
enum RuleName : std::uint8_t { kOtherName, kTimeOn, kTimeOff, kQsoDate, kQsoDateOff };

// A data field the walk came to: its '<', the ':' after its name, and its value. No open when the
// walk has ended.
struct Field {
    const char* open;
    const char* stop;
    Value value;
    RuleName name;

    const char* ValueEnd() const { return value.start + value.length; }
};

constexpr Field kWalkEnded{nullptr, nullptr, {nullptr, 0}, kOtherName};

// The first data field from the '<' at `open`, whose name's first stop is `stop`, on: a '<' that
// does not begin a data specifier is text, and the walk goes on at the next '<'.
Field FieldFrom(const char* open, const char* stop, const char* end);

// The first data field after a value (or text) that ends at `from`.
Field NextField(const char* from, const char* end);

// The marker's field; its name needs no look.
Field FirstField(const char* begin, const char* end);

// The date step's fields may follow the times. A field named QSO_DATE_OFF has these bytes at its
// start, so where they are nowhere after the times, the walk need not go on for the date.
constexpr std::string_view kQsoDateOffStart = "<QSO_DATE_OFF:";

// True when a field named QSO_DATE_OFF whose value can be a date may begin in [from, end): never
// false where one does.
bool MayHoldQsoDateOff(const char* from, const char* end);

// True when the 8 bytes at `at` are ASCII digits, as a date is written: each byte is 0x30 to
// 0x3F, and stays below 0x40 when 6 is added (no byte carries into the next).
inline bool AreEightDigits(const char* at) {
    constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t kThrees = 0x3030303030303030u;
    std::uint64_t word = Load8(at);
    return (word & kHighNibbles) == kThrees &&
           ((word + 0x0606060606060606u) & kHighNibbles) == kThrees;
}

// Where a date field's value starts, or why there is none to read: no such field, or one whose
// value cannot be a date (not 8 bytes long).
constexpr int kNoField = -1;
constexpr int kNoDate = -2;

inline int DateValueAt(const TimeField& field) {
    return field.valueLength == kDateSize ? field.valueStart : kNoDate;
}

// The first of each of the rule's fields that a stretch of a line holds, places counted from the
// stretch's start.
struct RuleFieldsAt {
    bool hasTimeOn = false;
    bool hasTimeOff = false;
    TimeField timeOn;
    TimeField timeOff;
    int qsoDate = kNoField;  // DateValueAt() of the first QSO_DATE
    int qsoDateOff = kNoField;

    // Notes the field if it is the first of its name; true if it was.
    bool NoteFirst(RuleName name, const TimeField& where) {
        bool* found = name == kTimeOn ? &hasTimeOn : name == kTimeOff ? &hasTimeOff : nullptr;
        int* date = name == kQsoDate ? &qsoDate : name == kQsoDateOff ? &qsoDateOff : nullptr;
        if (found != nullptr && !*found) {
            *found = true;
            (name == kTimeOn ? timeOn : timeOff) = where;
            return true;
        }
        if (date != nullptr && *date == kNoField) {
            *date = DateValueAt(where);
            return true;
        }
        return false;
    }
};

// Notes a record's two time fields, and the date step's two date fields, in its scan as the walk
// comes to them: the first of each name. The times are written where the scan will be returned:
// a scan built member by member and then copied whole makes the processor wait for each small
// store before the wide load that copies it.
class FieldsFound {
  public:
    FieldsFound(const char* begin, RecordScan& scan) : m_begin(begin), m_scan(scan) {}

    // Notes `field` if it is the first of its name; true once both times are found.
    bool Note(const Field& field) {
        if (field.name != kOtherName) {
            NoteAt(field.name, {static_cast<int>(field.open - m_begin),
                                static_cast<int>(field.value.start - m_begin),
                                static_cast<int>(field.value.length)});
        }
        return m_foundOn && m_foundOff;
    }

    bool NoneFound() const { return !m_foundOn && !m_foundOff; }

    // The end of the later of the two times, where the walk to them stopped; none unless both
    // were found.
    const char* TimesEnd() const {
        if (!m_foundOn || !m_foundOff) {
            return nullptr;
        }
        return m_begin + std::max(m_scan.timeOn.End(), m_scan.timeOff.End());
    }

    // The times of a stretch that starts at `from`, when no time was found before it.
    void NoteStretchTimes(const char* from, const RuleFieldsAt& stretch) {
        int base = static_cast<int>(from - m_begin);
        m_scan.timeOn = Moved(stretch.timeOn, base);
        m_scan.timeOff = Moved(stretch.timeOff, base);
        m_foundOn = m_foundOff = true;
    }

    // The dates of a stretch that starts at `from`, unless others came before it.
    void NoteStretchDates(const char* from, const RuleFieldsAt& stretch) {
        int base = static_cast<int>(from - m_begin);
        if (m_qsoDate == kNoField) {
            m_qsoDate = stretch.qsoDate >= 0 ? stretch.qsoDate + base : stretch.qsoDate;
        }
        if (m_qsoDateOff == kNoField) {
            m_qsoDateOff = stretch.qsoDateOff >= 0 ? stretch.qsoDateOff + base : stretch.qsoDateOff;
        }
    }

    // True when, the times found with the field that ends at `from`, the date step may need a
    // field further on: not when a first date already found cannot be a date.
    bool WantsDatesAfter(const char* from, const char* end) const {
        if (m_qsoDate == kNoDate || m_qsoDateOff == kNoDate) {
            return false;
        }
        return m_qsoDateOff == kNoField ? MayHoldQsoDateOff(from, end) : m_qsoDate == kNoField;
    }

    // Notes a field after the times; true once both dates are found.
    bool NoteDate(const Field& field) {
        Note(field);
        return m_qsoDate != kNoField && m_qsoDateOff != kNoField;
    }

    // Gives the scan its shape, and its date step if it has one, once the walk has ended.
    void Finish() {
        m_scan.shape = !m_foundOn                        ? RecordLineShape::TimeOnMissing
                       : !m_foundOff                     ? RecordLineShape::TimeOffMissing
                       : m_scan.timeOff.valueLength == 0 ? RecordLineShape::TimeOffEmpty
                                                         : RecordLineShape::Rewritable;
        if (m_qsoDate >= 0 && m_qsoDateOff >= 0 && m_scan.shape == RecordLineShape::Rewritable &&
            AreEightDigits(m_begin + m_qsoDate) && AreEightDigits(m_begin + m_qsoDateOff)) {
            m_scan.qsoDateValue = m_qsoDate;
            m_scan.qsoDateOffValue = m_qsoDateOff;
        }
    }

  private:
    void NoteAt(RuleName name, const TimeField& where) {
        switch (name) {
            case kTimeOn:
                if (!m_foundOn) {
                    m_scan.timeOn = where;
                    m_foundOn = true;
                }
                break;
            case kTimeOff:
                if (!m_foundOff) {
                    m_scan.timeOff = where;
                    m_foundOff = true;
                }
                break;
            case kQsoDate:
                if (m_qsoDate == kNoField) {
                    m_qsoDate = DateValueAt(where);
                }
                break;
            default:
                if (m_qsoDateOff == kNoField) {
                    m_qsoDateOff = DateValueAt(where);
                }
                break;
        }
    }

    static TimeField Moved(TimeField field, int base) {
        field.start += base;
        field.valueStart += base;
        return field;
    }

    const char* m_begin;
    RecordScan& m_scan;
    bool m_foundOn = false;
    bool m_foundOff = false;
    int m_qsoDate = kNoField;  // DateValueAt() of the first QSO_DATE
    int m_qsoDateOff = kNoField;
};

// Walks on from `from`, after the times, to the date step's fields.
void WalkToDates(const char* from, const char* end, FieldsFound& found);

// After the walk to the times, which found both when `from`, the end of the later one, is not
// null: walks on from there for the date step's fields while the record may have them.
inline void FindDatesAfter(const char* from, const char* end, FieldsFound& found) {
    if (from != nullptr && found.WantsDatesAfter(from, end)) {
        WalkToDates(from, end, found);
    }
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
}  // namespace fieldwalk
