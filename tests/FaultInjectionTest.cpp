// tests/FaultInjectionTest.cpp: reads and writes that fail part-way, injected through the run's
// source and sink, and outputs that are the input under another name. Whatever fails, the input
// keeps its bytes and no incomplete output stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "tests/DialogFiles.h"
#include "tests/WrappedSource.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string Log(int lines) {
    std::string log = "<ADIF_VER:5>3.1.4 <EOH>\r\n";
    for (int i = 1; i < lines; ++i) {
        log += "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <TIME_ON:6>120000 <TIME_OFF:6>121500\r\n";
    }
    return log;
}

// The real file source, failing like a bad disk once `goodLines` lines have been read.
class FailingSource : public WrappedSource {
  public:
    FailingSource(FileLogSource& inner, int goodLines)
        : WrappedSource(inner), m_goodLines(goodLines) {}
    Read ReadLines(LineBlock& lines) override {
        if (m_goodLines == 0) {
            return Read::Failed;
        }
        Read read = m_inner.ReadLines(lines);
        // Hands out no more than the good lines, then fails.
        for (std::size_t at = 0; read == Read::Line && at < lines.size; ++at) {
            if (lines.data[at] == '\n' && --m_goodLines == 0) {
                lines.size = at + 1;
            }
        }
        return read;
    }

  private:
    int m_goodLines;
};

// The real file sink, failing like a full disk once `goodLines` lines have been written.
class FailingSink : public LogSink {
  public:
    FailingSink(FileLogSink& inner, int goodLines) : m_inner(inner), m_goodLines(goodLines) {}
    bool Create() override { return m_inner.Create(); }
    bool WriteLine(std::string_view line) override {
        return m_written++ < m_goodLines && m_inner.WriteLine(line);
    }
    // Lines as they are, ending in CR LF: counted one by one, so the failure comes at the same
    // line however they arrive.
    bool WriteBytes(std::string_view bytes) override {
        for (std::size_t start = 0; start < bytes.size();) {
            std::size_t next = bytes.find('\n', start) + 1;
            if (!WriteLine(bytes.substr(start, next - start - 2))) {
                return false;
            }
            start = next;
        }
        return true;
    }
    bool Close() override { return m_inner.Close(); }
    bool Commit() override { return m_inner.Commit(); }
    void Discard() override { m_inner.Discard(); }

  private:
    FileLogSink& m_inner;
    int m_goodLines;
    int m_written = 0;
};

struct MidRunCase {
    const char* name;
    bool failRead;  // else the write fails
    int goodLines;
    RunOutcome outcome;
};
void PrintTo(const MidRunCase& row, std::ostream* out) {
    *out << row.name;
}

const MidRunCase kMidRunCases[] = {
    {"read fails at once", true, 0, RunOutcome::InputNotRead},
    {"read fails after 37 lines", true, 37, RunOutcome::InputNotRead},
    {"read fails before the last line", true, 99, RunOutcome::InputNotRead},
    {"write fails at once", false, 0, RunOutcome::OutputNotWritten},
    {"write fails after 37 lines", false, 37, RunOutcome::OutputNotWritten},
    {"write fails on the last line", false, 99, RunOutcome::OutputNotWritten},
};

class MidRunFailure : public testing::TestWithParam<MidRunCase> {};

TEST_P(MidRunFailure, SaysWhichFileFailedAndKeepsThePreviousOutput) {
    const MidRunCase& row = GetParam();
    DialogFiles files;
    std::string log = Log(100);
    WriteBytes(files.Input(), log);
    WriteBytes(files.Output(), "the previous good output\r\n");
    FailingSource failingSource(files.source, row.failRead ? row.goodLines : 1000);
    FailingSink failingSink(files.sink, row.failRead ? 1000 : row.goodLines);

    RunReport report = RunConversion(failingSource, failingSink, files.host);

    EXPECT_EQ(report.outcome, row.outcome);
    if (row.failRead) {
        // The count names the line a failed read was after; lines go out in runs, so a failed
        // write is met when a run is written, not at its line.
        EXPECT_EQ(report.tally.lines, row.goodLines);
    }
    EXPECT_EQ(ReadBytes(files.Input()), log);
    EXPECT_EQ(ReadBytes(files.Output()), "the previous good output\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(files.dir.Path()), fs::directory_iterator()), 2)
        << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Injected, MidRunFailure, testing::ValuesIn(kMidRunCases), RowName());

#ifdef _WIN32

// Windows names one file in ways the Linux tests cannot show: a hard link made by the system's
// own call, and a file another program holds with no sharing at all.
TEST(WindowsFiles, RefusesAnOutputThatIsAHardLinkToTheInput) {
    DialogFiles files;
    std::string log = Log(10);
    WriteBytes(files.Input(), log);
    ASSERT_TRUE(CreateHardLinkA(files.Output().c_str(), files.Input().c_str(), nullptr));

    // Refused either way: the input is open deny-write, and the link leads to the input.
    EXPECT_EQ(files.Go().outcome, RunOutcome::OutputNotWritten);
    EXPECT_EQ(ReadBytes(files.Input()), log);
    EXPECT_EQ(ReadBytes(files.Output()), log) << "the link is left alone";
}

TEST(WindowsFiles, RefusesAnInputAnotherProgramIsWriting) {
    DialogFiles files;
    WriteBytes(files.Input(), Log(10));
    HANDLE writer = CreateFileA(files.Input().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    EXPECT_EQ(files.Go().outcome, RunOutcome::InputNotOpened);
    CloseHandle(writer);
    EXPECT_FALSE(Exists(files.Output()));
}

// A logger holding the output open, sharing it or not: the output cannot be replaced, so it
// keeps its bytes, and the temporary file goes.
TEST(WindowsFiles, LeavesAnOutputHeldByAnotherProgramUntouched) {
    for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        DialogFiles files;
        WriteBytes(files.Input(), Log(10));
        WriteBytes(files.Output(), "held\r\n");
        HANDLE held = CreateFileA(files.Output().c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        EXPECT_EQ(files.Go().outcome, RunOutcome::OutputNotWritten) << "sharing " << share;
        CloseHandle(held);
        EXPECT_EQ(ReadBytes(files.Output()), "held\r\n") << "sharing " << share;
        EXPECT_EQ(std::distance(fs::directory_iterator(files.dir.Path()), fs::directory_iterator()),
                  2)
            << "sharing " << share << ": a temporary file was left";
    }
}

#endif

}  // namespace
