// tests/TimeOnRewriteTest.cpp: the rewrite rule, one row per kind of line.
#include <gtest/gtest.h>

#include <string>

#include "conversion/RecordScanner.h"
#include "conversion/TimeOnRewrite.h"
#include "tests/TestSupport.h"

namespace {

using namespace std::string_literals;
using Shape = RecordLineShape;

// One row of the rule table. Each row runs through the three parameterised bodies below, so a row
// checks the rewritten bytes, the shape, reads past the line end and the scanner's memory of
// earlier lines.
struct RuleCase {
    // Turned into the test's name by RowName. After AsTestName maps every byte that is not an
    // ASCII letter or digit to '_', each name must still differ from every other, because
    // googletest rejects duplicate parameterised test names.
    const char* name;
    // A std::string rather than a C string, so rows built with the "s literal keep their embedded
    // NUL and Ctrl-Z bytes. A const char* would end at the first NUL.
    std::string line;
    std::string expected;  // the same as `line` when the rule must leave it alone
    // What ScanRecordLine must report for `line`. It is checked apart from the rewrite, so a line
    // that comes back unchanged also says why: NotARecord, TimeOnMissing, TimeOffMissing or
    // TimeOffEmpty.
    Shape shape;
};
// googletest finds PrintTo by argument-dependent lookup when it prints a parameter. With this
// overload, a failing row shows its name instead of raw bytes that include NUL and bytes above
// 0x7F.
void PrintTo(const RuleCase& row, std::ostream* out) {
    *out << row.name;
}

// The table shows that a line is a record only when STATION_CALLSIGN in upper case starts the
// line. A leading blank, a later marker or lower case all give NotARecord. This prefix has a
// QSO_DATE but never a QSO_DATE_OFF, so in rows built on it the date stays as written.
const std::string kStation = "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240101 ";
// Has the marker but no QSO_DATE, so each dated row adds its own QSO_DATE and QSO_DATE_OFF in
// whatever order and form it tests.
const std::string kDated = "<STATION_CALLSIGN:5>OH1AA <CALL:4>K1AB ";

// Worked example, "six-digit times": TIME_ON's value 120000 becomes TIME_OFF's value 121500. Where
// the lengths or the form differ, the whole TIME_ON specifier is rebuilt from TIME_OFF's length.
// So <TIME_ON:4>1200 before <TIME_OFF:6>121500 becomes <TIME_ON:6>121500, and TIME_ON's :T or
// leading zeros are dropped while TIME_OFF is left exactly as written. A length of 1000000000 or
// more ends the walk, so fields after it are not seen.
const RuleCase kRuleCases[] = {
    // Lines that are not records.
    {"header text", "ADIF export from Tavu", "ADIF export from Tavu", Shape::NotARecord},
    {"end of header", "<EOH>", "<EOH>", Shape::NotARecord},
    {"empty line", "", "", Shape::NotARecord},
    {"marker after a blank", " " + kStation + "<TIME_ON:6>120000 <TIME_OFF:6>121500",
     " " + kStation + "<TIME_ON:6>120000 <TIME_OFF:6>121500", Shape::NotARecord},
    {"marker later in the line",
     "<CALL:5>UA3AB <STATION_CALLSIGN:5>OH1AA <TIME_ON:6>120000 "
     "<TIME_OFF:6>121500",
     "<CALL:5>UA3AB <STATION_CALLSIGN:5>OH1AA <TIME_ON:6>120000 "
     "<TIME_OFF:6>121500",
     Shape::NotARecord},
    {"marker in lower case", "<station_callsign:5>OH1AA <time_on:6>120000 <time_off:6>121500",
     "<station_callsign:5>OH1AA <time_on:6>120000 <time_off:6>121500", Shape::NotARecord},
    {"marker cut short", "<STATION_CALLSIG", "<STATION_CALLSIG", Shape::NotARecord},

    // Well-formed records.
    {"six-digit times", kStation + "<TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500 <EOR>", Shape::Rewritable},
    {"times already equal", kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500 <EOR>",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500 <EOR>", Shape::Rewritable},
    {"TIME_OFF before TIME_ON", "<STATION_CALLSIGN:5>SG6FO <TIME_OFF:6>191700 <TIME_ON:6>211200",
     "<STATION_CALLSIGN:5>SG6FO <TIME_OFF:6>191700 <TIME_ON:6>191700", Shape::Rewritable},
    {"only the first of each counts",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:6>121500 <TIME_ON:6>090000 <TIME_OFF:6>093000",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500 <TIME_ON:6>090000 <TIME_OFF:6>093000",
     Shape::Rewritable},
    {"no separators", "<STATION_CALLSIGN:6>KI2D/0<TIME_ON:4>0100<TIME_OFF:4>0115<MODE:2>CW",
     "<STATION_CALLSIGN:6>KI2D/0<TIME_ON:4>0115<TIME_OFF:4>0115<MODE:2>CW", Shape::Rewritable},
    {"four-digit TIME_ON, six-digit TIME_OFF", kStation + "<TIME_ON:4>1200 <TIME_OFF:6>121500",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500", Shape::Rewritable},
    {"four-digit TIME_ON, many fields after TIME_OFF",
     kStation + "<TIME_ON:4>1200 <TIME_OFF:6>121500 <NAME:4>Ivan <QTH:6>Moscow <EOR>",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500 <NAME:4>Ivan <QTH:6>Moscow <EOR>",
     Shape::Rewritable},
    {"six-digit TIME_ON, four-digit TIME_OFF", kStation + "<TIME_ON:6>120000 <TIME_OFF:4>1215 X",
     kStation + "<TIME_ON:4>1215 <TIME_OFF:4>1215 X", Shape::Rewritable},
    {"type indicators", kStation + "<TIME_ON:6:T>120000 <TIME_OFF:6:T>121500",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6:T>121500", Shape::Rewritable},
    {"leading zeros in the length", kStation + "<TIME_ON:006>120000 <TIME_OFF:06>121500",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:06>121500", Shape::Rewritable},
    {"empty TIME_ON value", kStation + "<TIME_ON:0> <TIME_OFF:6>121500",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500", Shape::Rewritable},
    {"TIME_OFF value ends the line", kStation + "<TIME_ON:6>120000 <TIME_OFF:6>121500",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500", Shape::Rewritable},
    {"bytes outside ASCII carried",
     kStation + "<NAME:4>\xC8\xE2\xE0\xED <TIME_ON:6>120000 <TIME_OFF:6>121500 <QTH:2>\xFF\x80",
     kStation + "<NAME:4>\xC8\xE2\xE0\xED <TIME_ON:6>121500 <TIME_OFF:6>121500 <QTH:2>\xFF\x80",
     Shape::Rewritable},
    {"NUL and Ctrl-Z carried", kStation + "<A:3>\0\x1A\0 <TIME_ON:6>120000 <TIME_OFF:6>121500"s,
     kStation + "<A:3>\0\x1A\0 <TIME_ON:6>121500 <TIME_OFF:6>121500"s, Shape::Rewritable},
    {"value bytes taken as they are", kStation + "<TIME_ON:6>120000 <TIME_OFF:6>12:15Z",
     kStation + "<TIME_ON:6>12:15Z <TIME_OFF:6>12:15Z", Shape::Rewritable},

    {"type indicators on other fields",
     "<STATION_CALLSIGN:5:S>OH1AA <QSO_DATE:8:D>20240101 <TIME_ON:6>120000 <TIME_OFF:6>121500",
     "<STATION_CALLSIGN:5:S>OH1AA <QSO_DATE:8:D>20240101 <TIME_ON:6>121500 <TIME_OFF:6>121500",
     Shape::Rewritable},

    // Values are skipped by their declared lengths, never searched for tags.
    {"TIME_OFF typed in a note",
     "<STATION_CALLSIGN:5>G8TJZ<NOTES:25>typed <TIME_OFF:6>999999 <CALL:5>DJ7ZZ"
     "<TIME_ON:6>120000<TIME_OFF:6>121500<EOR>",
     "<STATION_CALLSIGN:5>G8TJZ<NOTES:25>typed <TIME_OFF:6>999999 <CALL:5>DJ7ZZ"
     "<TIME_ON:6>121500<TIME_OFF:6>121500<EOR>",
     Shape::Rewritable},
    {"TIME_ON quoted in a comment",
     "<STATION_CALLSIGN:5>G8TJZ<COMMENT:24>log said <TIME_ON:4>1200<CALL:5>DJ7ZZ"
     "<TIME_ON:6>120000<TIME_OFF:6>121500<EOR>",
     "<STATION_CALLSIGN:5>G8TJZ<COMMENT:24>log said <TIME_ON:4>1200<CALL:5>DJ7ZZ"
     "<TIME_ON:6>121500<TIME_OFF:6>121500<EOR>",
     Shape::Rewritable},
    {"a field whose name begins like TIME_OFF",
     "<STATION_CALLSIGN:5>G8TJZ<TIME_OFFSET:6>999999<TIME_ON:6>101010<TIME_OFF:6>102030",
     "<STATION_CALLSIGN:5>G8TJZ<TIME_OFFSET:6>999999<TIME_ON:6>102030<TIME_OFF:6>102030",
     Shape::Rewritable},
    {"a value holding < and >",
     kStation + "<NAME:12><Ivan> <x:1> <TIME_ON:6>120000 <TIME_OFF:6>121500",
     kStation + "<NAME:12><Ivan> <x:1> <TIME_ON:6>121500 <TIME_OFF:6>121500", Shape::Rewritable},
    {"a stray < between fields", kStation + "< <<TIME_ON:6>120000 a<b <TIME_OFF:6>121500 <EOR>",
     kStation + "< <<TIME_ON:6>121500 a<b <TIME_OFF:6>121500 <EOR>", Shape::Rewritable},

    // A length has any number of digits, leading zeros included.
    {"a ten-digit length is a length, so its TIME_OFF is the first",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:0000000006>999999 <TIME_OFF:6>121500",
     kStation + "<TIME_ON:6>999999 <TIME_OFF:0000000006>999999 <TIME_OFF:6>121500",
     Shape::Rewritable},
    {"a comment of a ten-digit length is skipped, not searched",
     kStation + "<COMMENT:0000000020><TIME_OFF:4>9999xxxx <TIME_ON:4>1200 <TIME_OFF:4>1300",
     kStation + "<COMMENT:0000000020><TIME_OFF:4>9999xxxx <TIME_ON:4>1300 <TIME_OFF:4>1300",
     Shape::Rewritable},
    {"twenty-digit lengths",
     kStation + "<TIME_ON:00000000000000000006>120000 <TIME_OFF:00000000000000000006>121500",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:00000000000000000006>121500", Shape::Rewritable},
    {"a length of a thousand million after the times",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:6>121500 <COMMENT:1000000000>x",
     kStation + "<TIME_ON:6>121500 <TIME_OFF:6>121500 <COMMENT:1000000000>x", Shape::Rewritable},
    {"a length of a thousand million ends the walk",
     kStation + "<COMMENT:1000000000>x<TIME_ON:6>120000 <TIME_OFF:6>121500",
     kStation + "<COMMENT:1000000000>x<TIME_ON:6>120000 <TIME_OFF:6>121500", Shape::TimeOnMissing},
    {"a length beyond any integer ends the walk",
     kStation + "<COMMENT:99999999999999999999999999999999>x<TIME_ON:6>120000 <TIME_OFF:6>121500",
     kStation + "<COMMENT:99999999999999999999999999999999>x<TIME_ON:6>120000 <TIME_OFF:6>121500",
     Shape::TimeOnMissing},
    {"a length whose low digits are small still ends the walk",
     kStation + "<COMMENT:18446744073709551617>x<TIME_ON:6>120000 <TIME_OFF:6>121500",
     kStation + "<COMMENT:18446744073709551617>x<TIME_ON:6>120000 <TIME_OFF:6>121500",
     Shape::TimeOnMissing},

    // The start takes the end's date with its time, when the record gives both dates.
    {"a contact over midnight takes the end's date",
     kDated + "<QSO_DATE:8>20240601<TIME_ON:6>235900<QSO_DATE_OFF:8>20240602<TIME_OFF:6>000100",
     kDated + "<QSO_DATE:8>20240602<TIME_ON:6>000100<QSO_DATE_OFF:8>20240602<TIME_OFF:6>000100",
     Shape::Rewritable},
    {"a date's type indicator and leading zeros stay",
     kDated + "<QSO_DATE:8:D>20240601 <TIME_ON:6>235900 <QSO_DATE_OFF:08>20240602 "
              "<TIME_OFF:6>000100 <QSO_DATE:008>20240607",
     kDated + "<QSO_DATE:8:D>20240602 <TIME_ON:6>000100 <QSO_DATE_OFF:08>20240602 "
              "<TIME_OFF:6>000100 <QSO_DATE:008>20240607",
     Shape::Rewritable},
    {"times already equal, dates not",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>000100 "
              "<QSO_DATE_OFF:8>20240602 <TIME_OFF:6>000100",
     kDated + "<QSO_DATE:8>20240602 <TIME_ON:6>000100 <QSO_DATE_OFF:8>20240602 <TIME_OFF:6>000100",
     Shape::Rewritable},
    {"dates after the times, QSO_DATE_OFF first",
     kDated + "<TIME_ON:6>235900 <TIME_OFF:6>000100 <QSO_DATE_OFF:8>20240602 <BAND:3>20M "
              "<QSO_DATE:8>20240601 <EOR>",
     kDated + "<TIME_ON:6>000100 <TIME_OFF:6>000100 <QSO_DATE_OFF:8>20240602 <BAND:3>20M "
              "<QSO_DATE:8>20240602 <EOR>",
     Shape::Rewritable},
    {"a TIME_ON rebuilt before the date",
     kDated + "<TIME_ON:4>2359 <TIME_OFF:6>000100 <QSO_DATE:8>20240601 <QSO_DATE_OFF:8>20240602",
     kDated + "<TIME_ON:6>000100 <TIME_OFF:6>000100 <QSO_DATE:8>20240602 <QSO_DATE_OFF:8>20240602",
     Shape::Rewritable},
    {"only the first of each date counts",
     kDated + "<QSO_DATE:8>20240601 <QSO_DATE:8>20240605 <TIME_ON:6>235900 <TIME_OFF:6>000100 "
              "<QSO_DATE_OFF:8>20240602 <QSO_DATE_OFF:8>20240609",
     kDated + "<QSO_DATE:8>20240602 <QSO_DATE:8>20240605 <TIME_ON:6>000100 <TIME_OFF:6>000100 "
              "<QSO_DATE_OFF:8>20240602 <QSO_DATE_OFF:8>20240609",
     Shape::Rewritable},
    {"equal dates",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>120000 <QSO_DATE_OFF:8>20240601 "
              "<TIME_OFF:6>121500",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>121500 <QSO_DATE_OFF:8>20240601 <TIME_OFF:6>121500",
     Shape::Rewritable},

    // Dates the rule leaves as they are: only the time moves.
    {"a QSO_DATE of another form",
     kDated + "<QSO_DATE:10>2024-06-01 <TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 "
              "<TIME_OFF:6>000100",
     kDated + "<QSO_DATE:10>2024-06-01 <TIME_ON:6>000100 <QSO_DATE_OFF:8>20240602 "
              "<TIME_OFF:6>000100",
     Shape::Rewritable},
    {"a QSO_DATE_OFF of another form",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <QSO_DATE_OFF:10>2024-06-02 "
              "<TIME_OFF:6>000100",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>000100 <QSO_DATE_OFF:10>2024-06-02 "
              "<TIME_OFF:6>000100",
     Shape::Rewritable},
    {"eight bytes that are not all digits",
     kDated + "<QSO_DATE:8>2024060x <TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 "
              "<TIME_OFF:6>000100 <QSO_DATE_OFF:8>2024/6/2",
     kDated + "<QSO_DATE:8>2024060x <TIME_ON:6>000100 <QSO_DATE_OFF:8>20240602 "
              "<TIME_OFF:6>000100 <QSO_DATE_OFF:8>2024/6/2",
     Shape::Rewritable},
    {"a first QSO_DATE that is no date hides a later one",
     kDated + "<QSO_DATE:6>240601 <TIME_ON:6>235900 <TIME_OFF:6>000100 <QSO_DATE:8>20240601 "
              "<QSO_DATE_OFF:8>20240602",
     kDated + "<QSO_DATE:6>240601 <TIME_ON:6>000100 <TIME_OFF:6>000100 <QSO_DATE:8>20240601 "
              "<QSO_DATE_OFF:8>20240602",
     Shape::Rewritable},
    {"no QSO_DATE", kDated + "<TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 <TIME_OFF:6>000100",
     kDated + "<TIME_ON:6>000100 <QSO_DATE_OFF:8>20240602 <TIME_OFF:6>000100", Shape::Rewritable},
    {"QSO_DATE_OFF in a comment's value is text",
     kDated + "<QSO_DATE:8>20240601 <COMMENT:24><QSO_DATE_OFF:8>20240602 <TIME_ON:6>235900 "
              "<TIME_OFF:6>000100",
     kDated + "<QSO_DATE:8>20240601 <COMMENT:24><QSO_DATE_OFF:8>20240602 <TIME_ON:6>000100 "
              "<TIME_OFF:6>000100",
     Shape::Rewritable},
    {"QSO_DATE_OFF in a value after the times is text",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <TIME_OFF:6>000100 "
              "<NOTES:24><QSO_DATE_OFF:8>20240602",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>000100 <TIME_OFF:6>000100 "
              "<NOTES:24><QSO_DATE_OFF:8>20240602",
     Shape::Rewritable},
    {"QSO_DATE_OFF's value cut by the line end",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <TIME_OFF:6>000100 <QSO_DATE_OFF:8>2024060",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>000100 <TIME_OFF:6>000100 <QSO_DATE_OFF:8>2024060",
     Shape::Rewritable},
    {"dates in lower case are not read",
     kDated + "<qso_date:8>20240601 <TIME_ON:6>235900 <qso_date_off:8>20240602 "
              "<TIME_OFF:6>000100",
     kDated + "<qso_date:8>20240601 <TIME_ON:6>000100 <qso_date_off:8>20240602 "
              "<TIME_OFF:6>000100",
     Shape::Rewritable},
    {"fields whose names begin like the dates",
     kDated + "<QSO_DATE_:8>20240601 <QSO_DATE:8>20240601 <TIME_ON:6>235900 "
              "<QSO_DATE_OFFSET:8>20240602 <QSO_DATE_OF:8>20240602 <TIME_OFF:6>000100",
     kDated + "<QSO_DATE_:8>20240601 <QSO_DATE:8>20240601 <TIME_ON:6>000100 "
              "<QSO_DATE_OFFSET:8>20240602 <QSO_DATE_OF:8>20240602 <TIME_OFF:6>000100",
     Shape::Rewritable},
    {"an empty TIME_OFF leaves the date too",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 <TIME_OFF:0> "
              "<EOR>",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 <TIME_OFF:0> "
              "<EOR>",
     Shape::TimeOffEmpty},
    {"no TIME_OFF leaves the date too",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 <EOR>",
     kDated + "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 <EOR>",
     Shape::TimeOffMissing},

    // Record lines the rule must leave alone: guessing here would corrupt them.
    {"marker only", "<STATION_CALLSIGN", "<STATION_CALLSIGN", Shape::TimeOnMissing},
    {"no TIME_ON", kStation + "<TIME_OFF:6>121500 <EOR>", kStation + "<TIME_OFF:6>121500 <EOR>",
     Shape::TimeOnMissing},
    {"no TIME_OFF", kStation + "<TIME_ON:4>2024 <EOR>", kStation + "<TIME_ON:4>2024 <EOR>",
     Shape::TimeOffMissing},
    {"empty TIME_OFF value (once gave TIME_ON:0)",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:0> <EOR>",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:0> <EOR>", Shape::TimeOffEmpty},
    {"only the first TIME_OFF counts, even when empty",
     "<STATION_CALLSIGN:5>G8TJZ<TIME_ON:6>120000<TIME_OFF:0><CALL:4>W1AW<TIME_OFF:6>121500",
     "<STATION_CALLSIGN:5>G8TJZ<TIME_ON:6>120000<TIME_OFF:0><CALL:4>W1AW<TIME_OFF:6>121500",
     Shape::TimeOffEmpty},
    {"a value running past the line's end hides what follows",
     "<STATION_CALLSIGN:5>G8TJZ<COMMENT:200>cut <TIME_ON:6>120000<TIME_OFF:6>121500",
     "<STATION_CALLSIGN:5>G8TJZ<COMMENT:200>cut <TIME_ON:6>120000<TIME_OFF:6>121500",
     Shape::TimeOnMissing},
    {"TIME_OFF inside the TIME_ON value", kStation + "<TIME_ON:14><TIME_OFF:2>12 <EOR>",
     kStation + "<TIME_ON:14><TIME_OFF:2>12 <EOR>", Shape::TimeOffMissing},
    {"TIME_OFF value cut by the line end", kStation + "<TIME_ON:6>120000 <TIME_OFF:6>12",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:6>12", Shape::TimeOffMissing},
    {"TIME_ON value cut by the line end", kStation + "<TIME_OFF:6>121500 <TIME_ON:6>1200",
     kStation + "<TIME_OFF:6>121500 <TIME_ON:6>1200", Shape::TimeOnMissing},
    {"TIME_ON length absurdly large", kStation + "<TIME_ON:999999999>1 <TIME_OFF:6>121500",
     kStation + "<TIME_ON:999999999>1 <TIME_OFF:6>121500", Shape::TimeOnMissing},

    // Not data specifiers, so text, and the field they seem to start is missing (these were
    // "malformed" before; the line is still written unchanged).
    {"TIME_OFF tag ends the line", kStation + "<TIME_ON:6>120000 <TIME_OFF",
     kStation + "<TIME_ON:6>120000 <TIME_OFF", Shape::TimeOffMissing},
    {"TIME_OFF without a length", kStation + "<TIME_ON:6>120000 <TIME_OFF:>121500",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:>121500", Shape::TimeOffMissing},
    {"TIME_OFF length not a number", kStation + "<TIME_ON:6>120000 <TIME_OFF:x>121500",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:x>121500", Shape::TimeOffMissing},
    {"TIME_OFF type of two letters", kStation + "<TIME_ON:6>120000 <TIME_OFF:6:TT>121500",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:6:TT>121500", Shape::TimeOffMissing},
    {"only a field named TIME_OFFSET", kStation + "<TIME_ON:6>120000 <TIME_OFFSET:6>121500",
     kStation + "<TIME_ON:6>120000 <TIME_OFFSET:6>121500", Shape::TimeOffMissing},
    {"TIME_ON specifier cut by the line end", kStation + "<TIME_OFF:6>121500 <TIME_ON:6",
     kStation + "<TIME_OFF:6>121500 <TIME_ON:6", Shape::TimeOnMissing},
    {"TIME_OFF specifier cut after its colon", kStation + "<TIME_ON:6>120000 <TIME_OFF:",
     kStation + "<TIME_ON:6>120000 <TIME_OFF:", Shape::TimeOffMissing},
    {"lower-case time tags", kStation + "<time_on:6>120000 <time_off:6>121500",
     kStation + "<time_on:6>120000 <time_off:6>121500", Shape::TimeOnMissing},
};

// Rows are passed by const reference from GetParam. The table is a static array, so every row
// lives for the whole run.
class RewriteRule : public testing::TestWithParam<RuleCase> {};

// The rewrite and the scan are checked one after the other on the same CString. A row whose
// expected bytes match but whose shape is wrong still fails.
TEST_P(RewriteRule, GivesTheExpectedLine) {
    const RuleCase& row = GetParam();
    CString line(row.line);
    EXPECT_EQ(RewriteTimeOn(line).View(), row.expected);
    EXPECT_EQ(ScanRecordLine(line.View()).shape, row.shape);
}

// What a scan found, readable in a failure.
std::string Described(const RecordScan& scan) {
    // A TimeField is written as start/valueStart/valueLength. Two scans describe alike only when
    // every offset matches, not just the shape.
    auto field = [](const TimeField& time) {
        return std::to_string(time.start) + "/" + std::to_string(time.valueStart) + "/" +
               std::to_string(time.valueLength);
    };
    // The shape is cast to int because std::to_string takes no enumeration. Putting the whole scan
    // in one string lets a single EXPECT_EQ compare everything and print both scans side by side
    // when they differ.
    return "shape " + std::to_string(static_cast<int>(scan.shape)) + ", TIME_ON " +
           field(scan.timeOn) + ", TIME_OFF " + field(scan.timeOff) + ", QSO_DATE " +
           std::to_string(scan.qsoDateValue) + ", QSO_DATE_OFF " +
           std::to_string(scan.qsoDateOffValue);
}

// `line` as the reader hands it out: other bytes follow it in memory.
class LineInBuffer {
  public:
    // m_bytes holds the line, then `after`, then kLinePadding NUL bytes. Only the line's size is
    // given to the view, so any byte the scanner reads past the view's end lands on `after` rather
    // than on the end of the allocation.
    LineInBuffer(const std::string& line, const std::string& after)
        : m_bytes(line + after + std::string(kLinePadding, '\0')), m_size(line.size()) {}
    // Points into m_bytes. It is good only while this object lives, and nothing changes m_bytes
    // after construction.
    LineView View() { return {m_bytes.data(), m_size}; }

  private:
    std::string m_bytes;
    // The length of `line` alone. It is the only thing that separates the line from the bytes
    // placed after it.
    std::size_t m_size;
};

// Bytes that would complete a specifier cut by the line's end, and give TIME_OFF a value.
const std::string kTempting = "6>121500 <TIME_OFF:6>121500";

// Scans each row twice: once alone, and once with kTempting in memory after it. Take the row that
// ends "<TIME_OFF:": with kTempting following, the bytes would read "<TIME_OFF:6>121500", a
// complete TIME_OFF with a value. The scan must still report TimeOffMissing.
TEST_P(RewriteRule, ReadsNothingPastTheLineEnd) {
    const RuleCase& row = GetParam();
    LineInBuffer line(row.line, kTempting);
    // Comparing the descriptions, not only the shapes, also catches a scan that peeked past the
    // end and moved an offset or a date while keeping the same shape.
    EXPECT_EQ(Described(ScanRecordLine(line.View())), Described(ScanRecordLine(row.line)));
}

// A scanner keeps what earlier records looked like; whatever that was, it finds what the walk
// finds: after a usual record, after one with both dates among its times, after the same line,
// and after the line's own start.
TEST_P(RewriteRule, IsScannedAlikeAfterAnyEarlierRecord) {
    const RuleCase& row = GetParam();
    // The reference is a scan of the row with no earlier line, so every loop pass below must find
    // exactly what a fresh walk finds.
    const std::string walked = Described(ScanRecordLine(row.line));
    // The earlier lines are: a usual record; one with both dates placed among its times; the row
    // itself; and its first half. For many rows the half ends inside a specifier, such as
    // "<TIME_O" in some rows.
    const std::string earlier[] = {
        kStation + "<TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>",
        kDated +
            "<QSO_DATE:8>20240601 <TIME_ON:6>235900 <QSO_DATE_OFF:8>20240602 "
            "<TIME_OFF:6>000100 <EOR>",
        row.line, row.line.substr(0, row.line.size() / 2)};
    for (const std::string& before : earlier) {
        // A new scanner for each earlier line, so exactly one line has been scanned before the
        // row. A leftover from one case cannot hide or cause a failure in another.
        RecordScanner scanner;
        // The earlier line has nothing after it. The row that follows does have kTempting after
        // it, so reads past the end are checked again while the scanner holds state from before.
        LineInBuffer first(before, "");
        scanner.Scan(first.View());
        LineInBuffer line(row.line, kTempting);
        EXPECT_EQ(Described(scanner.Scan(line.View())), walked) << "after: " << before;
    }
}

// RowName names each instance after its row. Names such as "a-b" and "a b" would both become "a_b"
// and clash, so row names must differ in their letters or digits, not only in punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, RewriteRule, testing::ValuesIn(kRuleCases), RowName());

// One case for EndsBeforeItStarts. `on` and `off` are whole field texts, joined after kStation
// with one space between them.
struct MidnightCase {
    const char* on;
    const char* off;
    // The expected answer: true when the contact's end time is earlier in the day than its start
    // time, as happens over midnight.
    bool endsBeforeStart;
};

// In these rows the answer is true when both values read as times and TIME_OFF's value is the
// earlier. A four-digit 2359 against 000100 counts. 2359xx with non-digits, the five-digit 23590,
// and equal times all give false.
TEST(RewriteRule, TellsWhenTheContactCrossedMidnight) {
    const MidnightCase cases[] = {
        {"<TIME_ON:6>235900", "<TIME_OFF:6>000100", true},
        {"<TIME_ON:4>2359", "<TIME_OFF:6>000100", true},
        {"<TIME_ON:6>120000", "<TIME_OFF:6>121500", false},
        {"<TIME_ON:6>121500", "<TIME_OFF:6>121500", false},
        {"<TIME_ON:6>2359xx", "<TIME_OFF:6>000100", false},
        {"<TIME_ON:5>23590", "<TIME_OFF:6>000100", false},
    };
    for (const MidnightCase& row : cases) {
        // kStation supplies the marker, so the line scans as a record. It has no QSO_DATE_OFF, so
        // the date rule plays no part in these cases.
        CString line(kStation + row.on + " " + row.off);
        // EndsBeforeItStarts is handed the scan of this same line's view, so the offsets it is
        // given belong to the bytes it reads. The failure message prints the line.
        EXPECT_EQ(EndsBeforeItStarts(line.View(), ScanRecordLine(line.View())), row.endsBeforeStart)
            << line.View();
    }
}

}  // namespace
