// tests/ConversionRunTest.cpp: the whole run on real files: what the host is told, what is
// written, and that nothing is lost when a file fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/DialogFiles.h"
#include "tests/WrappedSource.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// A first line without the record marker, CR LF and bare LF endings, and a last record with no
// TIME_OFF and no final LF.
const std::string kLog =
    "Tavu export\n"
    "<ADIF_VER:5>3.1.4 <EOH>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K1AB <TIME_ON:6>235900 <TIME_OFF:4>0001 <EOR>\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K2AB <TIME_ON:6>1200";
// TIME_ON takes TIME_OFF's declared length along with its value, so <TIME_OFF:4>0001 gives
// <TIME_ON:4>0001, and the unterminated last line gains CR LF too.
const std::string kConverted =
    "Tavu export\r\n"
    "<ADIF_VER:5>3.1.4 <EOH>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <TIME_ON:6>121500 <TIME_OFF:6>121500 <EOR>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K1AB <TIME_ON:4>0001 <TIME_OFF:4>0001 <EOR>\r\n"
    "<STATION_CALLSIGN:5>OH1AA <CALL:4>K2AB <TIME_ON:6>1200\r\n";

TEST(ConversionRun, ConvertsAnEmptyFileToAnEmptyFile) {
    DialogFiles run;
    WriteBytes(run.Input(), "");
    EXPECT_EQ(run.Go().outcome, RunOutcome::Converted);
    // An empty input still reports a range of 0, makes no position report, and leaves an empty
    // output file.
    EXPECT_EQ(run.host.calls, (Calls{"range 0"}));
    ASSERT_TRUE(Exists(run.Output()));
    EXPECT_EQ(ReadBytes(run.Output()), "");
}

TEST(ConversionRun, WritesEveryLineWithCrLfAndRewritesOnlyRecords) {
    DialogFiles run;
    WriteBytes(run.Input(), kLog);
    RunReport report = run.Go();
    EXPECT_EQ(report.outcome, RunOutcome::Converted);
    // A five-line run is reported once: the range, then the final position.
    EXPECT_EQ(run.host.calls, (Calls{"range 5", "progress 5"}));
    EXPECT_EQ(ReadBytes(run.Output()), kConverted);
    EXPECT_EQ(ReadBytes(run.Input()), kLog);
    EXPECT_EQ(report.tally.lines, 5);
    EXPECT_EQ(report.tally.recordsGivenTimeOff, 2);
    EXPECT_EQ(report.tally.linesChanged, 2);
    // K2AB's record, with no TIME_OFF, is the one left unchanged; the first line is not a record
    // and counts only among the lines.
    EXPECT_EQ(report.tally.recordsLeftUnchanged, 1);
}

// The real source, taking its time as a big log on a slow disk would: ten microseconds a
// line.
class SlowSource : public WrappedSource {
  public:
    using WrappedSource::WrappedSource;
    Read ReadLines(LineBlock& lines) override {
        Read read = m_inner.ReadLines(lines);
        // At 50000 lines and ten microseconds each, the progress test below runs for about half a
        // second.
        std::this_thread::sleep_for(
            std::chrono::microseconds(10 * std::count(lines.data, lines.data + lines.size, '\n')));
        return read;
    }
};

// Writes down when each position was reported.
class TimedHost : public RecordingHost {
  public:
    void SetProgress(std::int64_t linesWritten) override {
        RecordingHost::SetProgress(linesWritten);
        // The time is taken after the base class has handled the report, one for each SetProgress
        // call.
        times.push_back(std::chrono::steady_clock::now());
    }
    std::vector<std::chrono::steady_clock::time_point> times;
};

// A report costs the dialog a window message and a repaint: positions go out a few times a
// second, after a range, and the exact count and position always at the end.
TEST(ConversionRun, ReportsProgressWhenItWouldBeSeenAndTheExactCountAtTheEnd) {
    DialogFiles files;
    std::string log;
    // Every line is a record line ending in LF, so the exact count at the end is 50000.
    for (int i = 0; i < 50000; ++i) {
        log += "<STATION_CALLSIGN:5>OH1AA <TIME_ON:6>120000 <TIME_OFF:6>121500\n";
    }
    WriteBytes(files.Input(), log);
    SlowSource slow(files.source);
    TimedHost host;
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunConversion(slow, files.sink, host).outcome, RunOutcome::Converted);
    auto took = std::chrono::steady_clock::now() - started;

    ASSERT_GE(host.positions.size(), 2u) << "no report before the end of a half-second run";
    EXPECT_EQ(host.calls.front().rfind("range ", 0), 0u) << "a position before any range";
    // The search runs from the end, so ranges reported earlier in the run may hold other values.
    auto lastRange =
        std::find_if(host.calls.rbegin(), host.calls.rend(),
                     [](const std::string& call) { return call.rfind("range ", 0) == 0; });
    EXPECT_EQ(*lastRange, "range 50000") << "the range at the end is the exact count";
    EXPECT_EQ(host.calls.back(), "progress 50000");
    // At most one report per 50 ms of run, plus two: a 500 ms run allows 12.
    EXPECT_LE(host.positions.size(),
              static_cast<std::size_t>(took / std::chrono::milliseconds(50)) + 2);
    for (std::size_t i = 1; i < host.positions.size(); ++i) {
        EXPECT_GT(host.positions[i], host.positions[i - 1]);
        // Every gap except the one before the last report must be at least 45 ms; the final exact
        // report comes whenever the run ends.
        if (i + 1 < host.positions.size()) {
            EXPECT_GE(host.times[i] - host.times[i - 1], std::chrono::milliseconds(45))
                << "report " << i;
        }
    }
}

TEST(ConversionRun, ReplacesAnExistingOutputEntirely) {
    DialogFiles run;
    WriteBytes(run.Input(), "short\n");
    // The old output is 10000 bytes, far longer than the 7 of the result, so any bytes left over
    // would show.
    WriteBytes(run.Output(), std::string(10000, 'o'));
    EXPECT_EQ(run.Go().outcome, RunOutcome::Converted);
    EXPECT_EQ(ReadBytes(run.Output()), "short\r\n");
}

TEST(ConversionRun, MissingInputCreatesNothing) {
    DialogFiles run;
    EXPECT_EQ(run.Go().outcome, RunOutcome::InputMissing);
    // No range or position is reported when the input cannot be opened.
    EXPECT_TRUE(run.host.calls.empty());
    EXPECT_FALSE(Exists(run.Output()));
}

#ifndef _WIN32

// Each row breaks one file in its own way; in every case the input keeps its bytes, no
// incomplete output is left, and the outcome says which file failed.
struct FailureCase {
    const char* name;
    // Prepares the folder before the run; rows that need nothing prepared use a lambda that does
    // nothing.
    void (*arrange)(const DialogFiles& run);
    std::string outputName;  // empty: the dialog's
    RunOutcome outcome;
};
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

// /dev/full can be opened but fails every write for lack of space, so that row fails during the
// writing.
const FailureCase kFailureCases[] = {
    {"output name taken by a folder",
     [](const DialogFiles& run) { fs::create_directory(run.Output()); }, "",
     RunOutcome::OutputNotWritten},
    {"output in a missing folder", [](const DialogFiles&) {}, "no-such-folder/Tavu_to_Logger.adi",
     RunOutcome::OutputNotWritten},
    {"disk full", [](const DialogFiles&) {}, "/dev/full", RunOutcome::OutputNotWritten},
    {"output is a hard link to the input",
     [](const DialogFiles& run) { fs::create_hard_link(run.Input(), run.Output()); }, "",
     RunOutcome::OutputNotWritten},
    {"output is a symbolic link to the input",
     [](const DialogFiles& run) { fs::create_symlink(run.Input(), run.Output()); }, "",
     RunOutcome::OutputNotWritten},
};

class RunFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RunFailure, KeepsTheInputAndLeavesNoIncompleteOutput) {
    const FailureCase& row = GetParam();
    DialogFiles run;
    WriteBytes(run.Input(), kLog);
    row.arrange(run);
    std::string outputName = row.outputName.empty() ? run.Output() : row.outputName;
    // Relative names are put in the run's folder; an absolute one such as /dev/full is used as it
    // stands.
    if (outputName.front() != '/') {
        outputName = run.dir / outputName;
    }
    // symlink_status does not follow links, so a symbolic link that stayed a link is told apart
    // from one replaced by a regular file, and /dev/full keeps its own type.
    auto outputBefore = fs::symlink_status(outputName).type();
    // A sink of its own, since the row's output name may differ from the dialog's.
    FileLogSink sink(outputName, run.source);

    RunReport report = RunConversion(run.source, sink, run.host);

    EXPECT_EQ(report.outcome, row.outcome);
    // The input keeps its bytes even when the output is a link to it.
    EXPECT_EQ(ReadBytes(run.Input()), kLog);
    EXPECT_EQ(fs::symlink_status(outputName).type(), outputBefore)
        << "an output that could not be written is neither left behind nor destroyed";
}

INSTANTIATE_TEST_SUITE_P(Files, RunFailure, testing::ValuesIn(kFailureCases), RowName());

TEST(ConversionRun, InputThatOpensButCannotBeReadLeavesNoOutput) {
    DialogFiles run;
    // A folder in the input's place opens on POSIX but fails when it is read.
    fs::create_directory(run.Input());
    EXPECT_EQ(run.Go().outcome, RunOutcome::InputNotRead);
    EXPECT_FALSE(Exists(run.Output()));
}

#endif

}  // namespace
