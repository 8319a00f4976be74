// tests/OutputFileTest.cpp: the output file appears whole or not at all: written under a
// temporary name beside it, put in place by Commit, and a file that is or may be the input is
// never touched. On every system the tests run on, Windows under Wine included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/COutputFile.h"
#include "platform/files/CStdioFile.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const sysfile::Info kNoInput;  // an input that is no file: nothing can be it

TEST(OutputFile, AppearsOnlyWhenCommitted) {
    TempDir dir;
    WriteBytes(dir / "out.adi", "previous\r\n");
    COutputFile file;
    ASSERT_EQ(file.Create(dir / "out.adi", kNoInput), COutputFile::CreateResult::Created);
    ASSERT_TRUE(file.WriteLine("new"));
    EXPECT_EQ(ReadBytes(dir / "out.adi"), "previous\r\n") << "replaced before it was complete";
    EXPECT_EQ(dir.FileNames().size(), 2u) << "the temporary file sits beside the output";
    EXPECT_EQ(fs::path(file.TemporaryName()).parent_path(), dir.Path());

    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "out.adi"), "new\r\n");
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"out.adi"});
}

TEST(OutputFile, DiscardedLeavesThePreviousFileByteForByte) {
    TempDir dir;
    WriteBytes(dir / "out.adi", "previous\r\n");
    {
        COutputFile discarded;
        ASSERT_EQ(discarded.Create(dir / "out.adi", kNoInput), COutputFile::CreateResult::Created);
        discarded.WriteLine("half");
        discarded.Discard();
    }
    {
        COutputFile abandoned;
        ASSERT_EQ(abandoned.Create(dir / "out.adi", kNoInput), COutputFile::CreateResult::Created);
        abandoned.WriteLine("half");
        // Going out of scope without Commit, as when an error ends the run early.
    }
    EXPECT_EQ(ReadBytes(dir / "out.adi"), "previous\r\n");
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"out.adi"});
}

TEST(OutputFile, CreatesANewFileOnlyOnCommit) {
    TempDir dir;
    COutputFile file;
    ASSERT_EQ(file.Create(dir / "new.adi", kNoInput), COutputFile::CreateResult::Created);
    file.WriteLine("line");
    EXPECT_FALSE(Exists(dir / "new.adi"));
    ASSERT_TRUE(file.Close() && file.Commit());
    EXPECT_EQ(ReadBytes(dir / "new.adi"), "line\r\n");
}

TEST(OutputFile, RefusesTheInputUntouched) {
    TempDir dir;
    WriteBytes(dir / "in.adi", "input\r\n");
    CStdioFile input;
    ASSERT_TRUE(input.Open((dir / "in.adi").c_str(), CStdioFile::modeRead));
    COutputFile file;
    EXPECT_EQ(file.Create(dir / "in.adi", input.Info()), COutputFile::CreateResult::IsTheInput);
    EXPECT_EQ(ReadBytes(dir / "in.adi"), "input\r\n");
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"in.adi"});
}

TEST(OutputFile, RefusesAFolderName) {
    TempDir dir;
    fs::create_directory(dir / "out.adi");
    COutputFile file;
    EXPECT_EQ(file.Create(dir / "out.adi", kNoInput), COutputFile::CreateResult::Failed);
    EXPECT_EQ(sysfile::Describe(file.LastError()), "Is a directory");
    EXPECT_TRUE(fs::is_directory(dir / "out.adi"));
}

// Whether an output may be the input: only two regular files can be one, and they are unless
// the system names each and the names differ.
TEST(OutputFile, TakesAFileItCannotNameForPossiblyTheInput) {
    sysfile::Info known{sysfile::Kind::Regular, {true, 1, 7}};
    sysfile::Info other{sysfile::Kind::Regular, {true, 1, 8}};
    sysfile::Info unnamed{sysfile::Kind::Regular, {}};
    sysfile::Info pipe{sysfile::Kind::Pipe, {}};
    EXPECT_TRUE(sysfile::MayBeTheSameFile(known, known));
    EXPECT_FALSE(sysfile::MayBeTheSameFile(known, other));
    EXPECT_TRUE(sysfile::MayBeTheSameFile(known, unnamed));
    EXPECT_TRUE(sysfile::MayBeTheSameFile(unnamed, other));
    EXPECT_FALSE(sysfile::MayBeTheSameFile(pipe, unnamed));
    EXPECT_FALSE(sysfile::MayBeTheSameFile(unnamed, pipe));
}

}  // namespace
