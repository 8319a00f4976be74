// tests/ConverterCliTest.cpp: halvrin-convert as a script would run it: options, files, exit
// codes and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HalvrinVersion.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// LF line ends and three records: one plain, one whose end 000100 is earlier than its start 235900
// on the same QSO_DATE, and one with no TIME_OFF.
const std::string kLog =
    "<ADIF_VER:5>3.1.4 <EOH>\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240601 <TIME_ON:6>120000 "
    "<TIME_OFF:6>121500 <EOR>\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K1AB <QSO_DATE:8>20240601 <TIME_ON:6>235900 "
    "<TIME_OFF:6>000100 <EOR>\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K2AB <TIME_ON:4>1200 <EOR>\n";
// With no QSO_DATE_OFF in the log, every QSO_DATE stays as it was; K2AB's line only gains CR LF.
const std::string kConverted =
    "<ADIF_VER:5>3.1.4 <EOH>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240601 <TIME_ON:6>121500 "
    "<TIME_OFF:6>121500 <EOR>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K1AB <QSO_DATE:8>20240601 <TIME_ON:6>000100 "
    "<TIME_OFF:6>000100 <EOR>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K2AB <TIME_ON:4>1200 <EOR>\r\n";
// The header line counts among the 4 lines; K2AB's is the record line left unchanged.
const std::string kSummary =
    "4 lines, 2 records given their TIME_OFF (0 already had it), 0 records given their "
    "QSO_DATE_OFF as QSO_DATE, 1 record line left unchanged";
const std::string kEndBeforeStart =
    "the end is earlier than the start on the same date; the contact may have crossed midnight "
    "UTC, or a time may be wrong: check the date after import";

struct Result {
    // Set to -1 when the converter did not exit normally.
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the converter with `arguments` (shell words) in `dir`.
Result Convert(const TempDir& dir, const std::string& arguments) {
    // Redirections among the arguments apply inside the braces, before the capture.
    std::string command = "cd '" + dir.Path().string() + "' && { '" HALVRIN_CONVERT_PATH "' " +
                          arguments + "; } >.stdout 2>.stderr";
    int status = std::system(command.c_str());
    // system returns a wait status; WIFEXITED and WEXITSTATUS take the exit code from it, so a
    // converter killed by a signal reads as -1.
    Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / ".stdout"),
                  ReadBytes(dir / ".stderr")};
    // Removing the capture files leaves the folder holding only what the converter and the test
    // made, as the file-name and empty-folder checks need.
    fs::remove(dir / ".stdout");
    fs::remove(dir / ".stderr");
    return result;
}

TEST(Converter, ConvertsTheDefaultFilesInTheCurrentFolder) {
    TempDir dir;
    WriteBytes(dir / "tavu2.adi", kLog);
    // With no arguments, tavu2.adi in the current folder is read and Tavu_to_Logger.adi is written
    // there, with only the summary on standard error.
    Result result = Convert(dir, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, kSummary + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(dir / "Tavu_to_Logger.adi"), kConverted);
    EXPECT_EQ(ReadBytes(dir / "tavu2.adi"), kLog);
}

TEST(Converter, TakesNamedFilesAndStandardStreams) {
    TempDir dir;
    WriteBytes(dir / "my log.adi", kLog);
    // The name with a space reaches the converter as one word; --quiet drops the summary.
    EXPECT_EQ(Convert(dir, "--quiet 'my log.adi' out.adi").exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "out.adi"), kConverted);

    // A '-' for both names reads standard input and writes standard output.
    Result piped = Convert(dir, "--quiet - - < 'my log.adi'");
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, kConverted);
    EXPECT_EQ(piped.err, "");

    Result toStdout = Convert(dir, "'my log.adi' -");
    EXPECT_EQ(toStdout.out, kConverted);
    // Writing the log to standard output still sends the summary to standard error, away from the
    // data.
    EXPECT_EQ(toStdout.err, kSummary + "\n");
}

TEST(Converter, CheckListsWhatNeedsALookAndWritesNothing) {
    TempDir dir;
    WriteBytes(dir / "tavu2.adi", kLog);
    // Each listed line holds the line number, CALL, QSO_DATE or '-', a verdict and a detail,
    // separated by tabs; by default only records that need a look are listed: K1AB, which ends
    // before it starts on the same date, and K2AB, which has no TIME_OFF.
    const std::string needsALook =
        "3\tK1AB\t20240601\tend-before-start\tTIME_ON 235900 -> 000100: " + kEndBeforeStart + "\n" +
        "4\tK2AB\t-\tunchanged\tno TIME_OFF field\n";
    // The 2 lines that would change are UA3AB's and K1AB's, whose TIME_ON values differ from their
    // TIME_OFF.
    const std::string summary =
        kSummary + "; 2 lines would change, 2 records listed for a look; nothing written\n";

    Result result = Convert(dir, "--check");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, needsALook);
    EXPECT_EQ(result.err, summary);

    Result all = Convert(dir, "--all --check");
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.out, "2\tUA3AB\t20240601\tchanged\tTIME_ON 120000 -> 121500\n" + needsALook);
    EXPECT_EQ(all.err, summary);
    // Neither run wrote the default output.
    EXPECT_FALSE(Exists(dir / "Tavu_to_Logger.adi"));
}

// Each reason a record is left alone, and values that would break a line of the listing.
TEST(Converter, CheckGivesEachRecordOnePlainLine) {
    TempDir dir;
    WriteBytes(dir / "log.adi",
               "<STATION_CALLSIGN:5>OH1AA <CALL:4>K3AB <TIME_OFF:4>1200 <EOR>\n"
               "<STATION_CALLSIGN:5>OH1AA <CALL:4>K4AB <TIME_ON:4>1200 <TIME_OFF:0> <EOR>\r\n"
               "<STATION_CALLSIGN:5>OH1AA <CALL:6>K5\tA\\B <QSO_DATE:8>2024\xC1\xC2\r\x01 "
               "<TIME_ON:4>1200 <TIME_OFF:4>0\n00 <EOR>\n"
               "<STATION_CALLSIGN:5>OH1AA <call:4>K6AB <CALL:0> <TIME_ON:4>1200 <EOR>\n");
    Result result = Convert(dir, "--check --all log.adi");
    EXPECT_EQ(result.exitCode, 0);
    // Line 3's TIME_OFF value runs past the line's end, where no field can be trusted.
    EXPECT_EQ(result.out,
              "1\tK3AB\t-\tunchanged\tno TIME_ON field\n"
              "2\tK4AB\t-\tunchanged\tTIME_OFF is empty\n"
              "3\tK5\\x09A\\x5CB\t2024\\xC1\\xC2\\x0D\\x01\tunchanged\tno TIME_OFF field\n"
              "5\tK6AB\t-\tunchanged\tno TIME_OFF field\n");
}

// What the listing can know of a record: an end date settles a contact over midnight, an end
// before the start with no end date may be either, and times already equal change nothing;
// CALL and QSO_DATE are found whatever the case of their tags.
TEST(Converter, CheckListsWhatTheRecordsThemselvesSay) {
    TempDir dir;
    const std::string station = "<STATION_CALLSIGN:5>OH1AA ";
    WriteBytes(
        dir / "log.adi",
        "<EOH>\n" + station +
            "<Call:5>UA3AB <QSO_DATE:8>20240601 <TIME_ON:6>121500 <TIME_OFF:6>121500\n" + station +
            "<call:4>K1AB <QSO_DATE:8>20240601 <TIME_ON:6>235900 "
            "<QSO_DATE_OFF:8>20240602 <TIME_OFF:6>000100\n" +
            station + "<CALL:4>K2AB <qso_date:8>20240601 <TIME_ON:6>120010 <TIME_OFF:6>120000\n" +
            station +
            "<CALL:4>K3AB <QSO_DATE:8>20240601 <TIME_ON:6>000000 "
            "<QSO_DATE_OFF:8>20240602 <TIME_OFF:6>000000\n" +
            station +
            "<CALL:4>K4AB <QSO_DATE:8>20240601 <TIME_ON:6>235900 "
            "<QSO_DATE_OFF:8>20240601 <TIME_OFF:6>000100\n");
    // All five records get their TIME_OFF, UA3AB's and K3AB's being equal already; the 2 given
    // their QSO_DATE_OFF are K1AB and K3AB, the only ones listed with a QSO_DATE change.
    const std::string counts =
        "6 lines, 5 records given their TIME_OFF (2 already had it), 2 records given their "
        "QSO_DATE_OFF as QSO_DATE, 0 record lines left unchanged";
    // An end date equal to the start date does not settle the order, so K4AB is listed like K2AB.
    const std::string needsALook =
        "4\tK2AB\t20240601\tend-before-start\tTIME_ON 120010 -> 120000: " + kEndBeforeStart + "\n" +
        "6\tK4AB\t20240601\tend-before-start\tTIME_ON 235900 -> 000100: " + kEndBeforeStart + "\n";

    Result checked = Convert(dir, "--check log.adi");
    EXPECT_EQ(checked.out, needsALook);
    EXPECT_EQ(checked.err,
              counts + "; 4 lines would change, 2 records listed for a look; nothing written\n");

    Result all = Convert(dir, "--check --all log.adi");
    // K3AB is listed as changed although both its times are 000000, because its QSO_DATE moves.
    EXPECT_EQ(all.out,
              "3\tK1AB\t20240601\tchanged\tTIME_ON 235900 -> 000100, QSO_DATE 20240601 -> "
              "20240602\n" +
                  needsALook.substr(0, needsALook.find('\n') + 1) +
                  "5\tK3AB\t20240601\tchanged\tTIME_ON 000000 -> 000000, QSO_DATE 20240601 -> "
                  "20240602\n" +
                  needsALook.substr(needsALook.find('\n') + 1));
    EXPECT_EQ(all.err, checked.err);

    // The real conversion prints the same counts without the check's suffix; K1AB's line takes the
    // next day's date, and K2AB's lower-case qso_date tag is copied as it was.
    Result converted = Convert(dir, "log.adi out.adi");
    EXPECT_EQ(converted.err, counts + "\n");
    std::string output = ReadBytes(dir / "out.adi");
    EXPECT_NE(output.find("<call:4>K1AB <QSO_DATE:8>20240602 <TIME_ON:6>000100 "
                          "<QSO_DATE_OFF:8>20240602 <TIME_OFF:6>000100\r\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("<CALL:4>K2AB <qso_date:8>20240601 <TIME_ON:6>120000 <TIME_OFF:6>120000"),
              std::string::npos)
        << output;
}

TEST(Converter, SummaryCountsInTheSingular) {
    TempDir dir;
    const std::string start = "<STATION_CALLSIGN:5>OH1AA <QSO_DATE:8>20240601 <TIME_ON:4>2359 ";
    // The file has no final LF, and counts of one take the singular: '1 line', '1 record given its
    // TIME_OFF'.
    WriteBytes(dir / "tavu2.adi", start + "<TIME_OFF:4>0001 <EOR>");
    EXPECT_EQ(Convert(dir, "").err,
              "1 line, 1 record given its TIME_OFF (0 already had it), 0 records given their "
              "QSO_DATE_OFF as QSO_DATE, 0 record lines left unchanged\n");
    EXPECT_EQ(Convert(dir, "--check").err,
              "1 line, 1 record given its TIME_OFF (0 already had it), 0 records given their "
              "QSO_DATE_OFF as QSO_DATE, 0 record lines left unchanged; 1 line would change, 1 "
              "record listed for a look; nothing written\n");

    // TIME_OFF 2359 equals TIME_ON, so the record already had it; the QSO_DATE_OFF a day later is
    // given as QSO_DATE, and with an end date nothing needs a look.
    WriteBytes(dir / "tavu2.adi", start + "<QSO_DATE_OFF:8>20240602 <TIME_OFF:4>2359 <EOR>");
    EXPECT_EQ(Convert(dir, "--check").err,
              "1 line, 1 record given its TIME_OFF (1 already had it), 1 record given its "
              "QSO_DATE_OFF as QSO_DATE, 0 record lines left unchanged; 1 line would change, 0 "
              "records listed for a look; nothing written\n");
}

// Exports the rule does not recognise are copied as they are, with a warning that says why
// nothing changed; the copy itself is right, so the run succeeds.
struct UnrecognisedCase {
    const char* name;
    std::string log;
    std::string finding;  // the warning's first part
    std::string listing;  // what --check lists
};
void PrintTo(const UnrecognisedCase& row, std::ostream* out) {
    *out << row.name;
}

const std::string kNoRecordLine = "no line of 'log.adi' begins with <STATION_CALLSIGN";

const UnrecognisedCase kUnrecognisedCases[] = {
    {"tags in lower case",
     "<station_callsign:5>OH1AA <call:5>UA3AB <time_on:4>1200 <time_off:4>1215 <eor>\n",
     kNoRecordLine, ""},
    {"a record after a blank", " <STATION_CALLSIGN:5>OH1AA <TIME_ON:4>1200 <TIME_OFF:4>1215\n",
     kNoRecordLine, ""},
    {"not ADIF at all", "Call,Date,Time\nUA3AB,2024-06-01,12:00\n", kNoRecordLine, ""},
    {"an empty file", "", kNoRecordLine, ""},
    {"a field a line",
     "<STATION_CALLSIGN:5>OH1AA\n<TIME_ON:4>1200\n<TIME_OFF:4>1215\n<EOR>\n"
     "<STATION_CALLSIGN:5>OH1AA\n<TIME_ON:4>1300\n<TIME_OFF:4>1315\n<EOR>\n",
     "none of the 2 record lines of 'log.adi' has both a TIME_ON and a TIME_OFF value",
     "1\t-\t-\tunchanged\tno TIME_ON field\n5\t-\t-\tunchanged\tno TIME_ON field\n"},
    {"one record, no TIME_OFF", "<EOH>\n<STATION_CALLSIGN:5>OH1AA <TIME_ON:4>1200 <EOR>\n",
     "the one record line of 'log.adi' lacks a TIME_ON or a TIME_OFF value",
     "2\t-\t-\tunchanged\tno TIME_OFF field\n"},
};

// The warning ends by showing the shape of record line that the rule expects.
std::string NothingChangedWarning(const std::string& finding) {
    return "halvrin-convert: warning: " + finding +
           ", so nothing was changed; each record must be one line, tags in upper case: "
           "<STATION_CALLSIGN:5>OH1AA ... <TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>\n";
}

// Turns each LF into CR LF, which is enough here because every row's log is empty or ends in LF.
std::string WithCrLf(const std::string& text) {
    std::string converted;
    for (char ch : text) {
        converted += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    return converted;
}

class ConverterUnrecognised : public testing::TestWithParam<UnrecognisedCase> {};

TEST_P(ConverterUnrecognised, CopiesAndWarnsThatNothingChanged) {
    const UnrecognisedCase& row = GetParam();
    TempDir dir;
    WriteBytes(dir / "log.adi", row.log);

    // --quiet silences the summary but not the warning, and the copy only gains CR LF.
    Result converted = Convert(dir, "--quiet log.adi out.adi");
    EXPECT_EQ(converted.exitCode, 0);
    EXPECT_EQ(converted.err, NothingChangedWarning(row.finding));
    EXPECT_EQ(ReadBytes(dir / "out.adi"), WithCrLf(row.log));

    Result checked = Convert(dir, "--check log.adi");
    EXPECT_EQ(checked.exitCode, 0);
    EXPECT_EQ(checked.out, row.listing);
    // Only the start of standard error is checked: the warning must come first.
    EXPECT_EQ(checked.err.rfind(NothingChangedWarning(row.finding), 0), 0u) << checked.err;
}

INSTANTIATE_TEST_SUITE_P(Exports, ConverterUnrecognised, testing::ValuesIn(kUnrecognisedCases),
                         RowName());

TEST(Converter, AnswersHelpAndVersion) {
    TempDir dir;
    Result help = Convert(dir, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: halvrin-convert [OPTION]... [INPUT [OUTPUT]]\n", 0), 0u);
    EXPECT_EQ(Convert(dir, "-h").out, help.out);
    Result version = Convert(dir, "--version");
    EXPECT_EQ(version.exitCode, 0);
    // The version alone on the first line, for scripts; the copyright and licence after it.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1),
              "halvrin-convert " HALVRIN_VERSION_TEXT "\n");
    EXPECT_NE(version.out.find("\nCopyright (C) 2026 The Halvrin developers\n"), std::string::npos);
    EXPECT_NE(version.out.find("\nLicense MIT: "), std::string::npos);
    // Neither answer writes a file, and Convert removes its own capture files, so the folder stays
    // empty.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

struct ExitCase {
    const char* name;
    std::string setUp;  // shell commands run in the folder first
    std::string arguments;
    int exitCode;
    std::string error;
};
void PrintTo(const ExitCase& row, std::ostream* out) {
    *out << row.name;
}

// Exit codes are 64 for a misused command line, 1 when the input cannot be opened or read, and 2
// when the output cannot be written or is the input itself; only the disk-full row reports what
// reached the output as incomplete, and the last row appends with >> because > would empty
// tavu2.adi before the converter ran.
const ExitCase kExitCases[] = {
    {"unknown option", "", "--fast", 64, "halvrin-convert: unknown option '--fast' (see --help)\n"},
    {"three file names", "", "a b c", 64,
     "halvrin-convert: too many file names: give at most INPUT and OUTPUT (see --help)\n"},
    {"all without check", "", "--all", 64,
     "halvrin-convert: --all goes with --check (see --help)\n"},
    {"check with an output", "", "--check a b", 64,
     "halvrin-convert: --check writes nothing, so it takes no OUTPUT (see --help)\n"},
    {"missing input", "", "", 1,
     "halvrin-convert: cannot open 'tavu2.adi': No such file or directory\n"},
    {"input is a folder", "mkdir in", "in out.adi", 1,
     "halvrin-convert: cannot read 'in': Is a directory; 'out.adi' is left as it was\n"},
    {"output name taken by a folder", "mkdir Tavu_to_Logger.adi", "", 2,
     "halvrin-convert: cannot write 'Tavu_to_Logger.adi': Is a directory; 'Tavu_to_Logger.adi' is "
     "left as it was\n"},
    {"output in a missing folder", "", "tavu2.adi none/out.adi", 2,
     "halvrin-convert: cannot write 'none/out.adi': No such file or directory; 'none/out.adi' is "
     "left as it was\n"},
    {"disk full", "", "tavu2.adi /dev/full", 2,
     "halvrin-convert: cannot write '/dev/full': No space left on device; what reached "
     "'/dev/full' is incomplete\n"},
    {"output is the input", "", "tavu2.adi ./tavu2.adi", 2,
     "halvrin-convert: will not write './tavu2.adi': it is the input 'tavu2.adi' (the same file "
     "or a link to it)\n"},
    {"output is a hard link to the input", "ln tavu2.adi same.adi", "tavu2.adi same.adi", 2,
     "halvrin-convert: will not write 'same.adi': it is the input 'tavu2.adi' (the same file or "
     "a link to it)\n"},
    {"output is a symbolic link to the input", "ln -s tavu2.adi same.adi", "tavu2.adi same.adi", 2,
     "halvrin-convert: will not write 'same.adi': it is the input 'tavu2.adi' (the same file or "
     "a link to it)\n"},
    {"standard output is the input", "", "tavu2.adi - >>tavu2.adi", 2,
     "halvrin-convert: will not write standard output: it is the input 'tavu2.adi' (the same "
     "file or a link to it)\n"},
};

class ConverterExit : public testing::TestWithParam<ExitCase> {};

TEST_P(ConverterExit, SaysWhatFailedAndKeepsTheInput) {
    const ExitCase& row = GetParam();
    TempDir dir;
    // The missing-input row alone starts with an empty folder.
    if (row.name != std::string("missing input")) {
        WriteBytes(dir / "tavu2.adi", kLog);
    }
    if (!row.setUp.empty()) {
        // setUp runs in the test folder and must succeed, or the row would test something else.
        ASSERT_EQ(std::system(("cd '" + dir.Path().string() + "' && " + row.setUp).c_str()), 0);
    }
    // Taken after setUp, so only what the converter does to the folder shows.
    std::vector<std::string> namesBefore = dir.FileNames();

    Result result = Convert(dir, row.arguments);

    EXPECT_EQ(result.exitCode, row.exitCode);
    EXPECT_EQ(result.err, row.error);
    // The input is checked only where one was written.
    if (Exists(dir / "tavu2.adi")) {
        EXPECT_EQ(ReadBytes(dir / "tavu2.adi"), kLog);
    }
    EXPECT_EQ(dir.FileNames(), namesBefore) << "no file is created or removed";
}

INSTANTIATE_TEST_SUITE_P(Failures, ConverterExit, testing::ValuesIn(kExitCases), RowName());

}  // namespace
