// tests/LineReadingTest.cpp: splitting a file into lines, and counting them ahead of reading.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/CStdioFile.h"
#include "tests/TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string bytes;
    Lines lines;
};
void PrintTo(const SplitCase& row, std::ostream* out) {
    *out << row.name;
}

// A CR at the end of the reader's first chunk.
const std::string kChunkFiller(CStdioFile::kDefaultChunkSize - 1, 'a');
const std::string kLongLine(3 * 1024 * 1024 + 17, 'x');
// Longer than the page the reader moves an unfinished line into, and than the room it keeps for
// one before the next chunk.
const std::string kOverAPage(4096 + 300, 'p');
const std::string kOverTheRoom(70000, 'r');

const SplitCase kSplitCases[] = {
    {"empty file", "", {}},
    {"one line without line end", "abc", {"abc"}},
    {"LF", "a\nb\n", {"a", "b"}},
    {"CR LF", "a\r\nb\r\n", {"a", "b"}},
    {"mixed ends, last line unended", "a\r\nb\nc", {"a", "b", "c"}},
    {"empty lines are lines", "\n\r\n\n", {"", "", ""}},
    {"lone CR stays in the line", "a\rb\r\n", {"a\rb"}},
    {"only the CR next to LF goes", "a\r\r\n", {"a\r"}},
    {"CR at the very end stays", "a\r", {"a\r"}},
    {"only CRs", "\r\r\r", {"\r\r\r"}},
    {"NUL, Ctrl-Z and high bytes",
     "x\0y\x1Az\xFF\x80\r\n\x1A\n\0"s,
     {"x\0y\x1Az\xFF\x80"s, "\x1A", "\0"s}},
    {"CR and LF in different chunks", kChunkFiller + "\r\nend", {kChunkFiller, "end"}},
    {"line over a page", kOverAPage + "\r\nend", {kOverAPage, "end"}},
    {"line over the room for an unfinished line",
     "a\n" + kOverTheRoom + "\nb",
     {"a", kOverTheRoom, "b"}},
    {"line over a MiB", "head\r\n" + kLongLine + "\r\ntail", {"head", kLongLine, "tail"}},
};

class LineSplitting : public testing::TestWithParam<SplitCase> {};

// Every row is read with tiny chunks too, so line ends fall across chunk boundaries.
TEST_P(LineSplitting, ReadsEveryLineWhole) {
    const SplitCase& row = GetParam();
    TempDir dir;
    WriteBytes(dir / "in.adi", row.bytes);
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, CStdioFile::kDefaultChunkSize}) {
        if (chunk < 64 && row.bytes.size() > 100000) {
            continue;
        }
        CStdioFile file(chunk);
        ASSERT_TRUE(file.Open((dir / "in.adi").c_str(), CStdioFile::modeRead));

        Lines lines;
        CString line;
        while (file.ReadString(line)) {
            lines.emplace_back(line.View());
        }
        EXPECT_FALSE(file.ReadFailed());
        ASSERT_EQ(lines.size(), row.lines.size()) << "chunk " << chunk;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i], row.lines[i]) << "line " << i << ", chunk " << chunk;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LineSplitting, testing::ValuesIn(kSplitCases), RowName());

TEST(LineReading, ReportsAFileThatCannotBeOpened) {
    TempDir dir;
    CStdioFile file;
    EXPECT_FALSE(file.Open((dir / "missing.adi").c_str(), CStdioFile::modeRead));
    EXPECT_NE(file.LastError().code, 0u);
    CString line;
    EXPECT_FALSE(file.ReadString(line));
}

TEST(LineReading, StopsAtALineLongerThanItsLimit) {
    TempDir dir;
    std::string longest(CStdioFile::kMaxLineLength, 'x');
    WriteBytes(dir / "in.adi", "head\n" + longest + "\n" + longest + "x\ntail\n");
    CStdioFile file;
    ASSERT_TRUE(file.Open((dir / "in.adi").c_str(), CStdioFile::modeRead));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line.GetLength(), static_cast<int>(CStdioFile::kMaxLineLength));
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_EQ(file.GetProblem(), CStdioFile::Problem::LineTooLong);
    EXPECT_FALSE(file.ReadString(line)) << "nothing more is read after a failure";
}

#ifndef _WIN32
// A file cut short, added to or rewritten while it is read would give a copy that is neither
// the old log nor the new one: the end of the file says so instead.
TEST(LineReading, TellsAFileThatChangedWhileItWasRead) {
    const std::pair<const char*, void (*)(const std::string&)> kChanges[] = {
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 500); }},
        {"added to",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "more\n"; }},
        {"rewritten, same size",
         [](const std::string& path) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             std::fstream(path, std::ios::in | std::ios::out) << "X";
         }},
    };
    for (const auto& [name, change] : kChanges) {
        TempDir dir;
        WriteBytes(dir / "in.adi", std::string(1000, 'a') + "\n" + std::string(9000, 'b') + "\n");
        CStdioFile file(64);
        ASSERT_TRUE(file.Open((dir / "in.adi").c_str(), CStdioFile::modeRead));
        CString line;
        ASSERT_TRUE(file.ReadString(line));
        change(dir / "in.adi");
        while (file.ReadString(line)) {
        }
        EXPECT_EQ(file.GetProblem(), CStdioFile::Problem::Changed) << name;
    }
}

// A folder cannot be read at all; /proc/self/mem is a regular file whose first page is never
// mapped.
TEST(LineReading, TellsAFailedReadFromTheEnd) {
    TempDir dir;
    const std::pair<std::string, int> kUnreadable[] = {{dir.Path(), EISDIR},
                                                       {"/proc/self/mem", EIO}};
    for (const auto& [path, code] : kUnreadable) {
        CStdioFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CStdioFile::modeRead)) << path;
        CString line;
        EXPECT_FALSE(file.ReadString(line)) << path;
        EXPECT_EQ(file.GetProblem(), CStdioFile::Problem::System) << path;
        EXPECT_EQ(file.LastError().code, static_cast<unsigned long>(code)) << path;
    }
}
#endif

}  // namespace
