// conversion/RecordScanner.h: a log's record lines scanned one after another, faster for what the
// records before them looked like.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/FieldWalk.h"
#include "conversion/TimeOnRewrite.h"
#include "platform/files/CStdioFile.h"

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
        std::uint8_t name = 0;       // which of the rule's fields this is, if any
    };

    // Kept fields run together, from the end of the value before one of them through the value
    // of the later of the two times, each with a one-digit length. Where a record holds their
    // kept bytes (its values aside), its times (and dates, if there are any among them) lie
    // where the stretch says: one comparison for the fields of a usual record, instead of one for
    // each.
    struct ExpectedStretch {
        alignas(16) char bytes[64] = {};
        std::uint64_t wanted = 0;              // the bytes that must be the kept ones, a bit each
        std::uint64_t wantedBytes[8] = {};     // the same, a byte each
        std::size_t size = 0;                  // 0 while there is no stretch
        std::size_t firstField = kFieldsKept;  // the kept field it starts at; none while past them
        fieldwalk::RuleFieldsAt ruleFields;    // counted from the stretch's start
    };

  private:
    // The general scan: each field looked for as the kept bytes say, the kept bytes and the
    // stretch made anew where the record differs.
    void LookFieldByField(const char* begin, const char* end, fieldwalk::FieldsFound& found);
    void MakeStretch();

    std::array<ExpectedSpecifier, kFieldsKept> m_expected{};
    ExpectedStretch m_stretch;
    // A stretch starts at this kept field or later: one that did not match a record starts later
    // from then on, so a field whose length changes from record to record is left out of it.
    std::size_t m_stretchFrom = 0;
};
