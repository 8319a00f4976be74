// tests/OutputSafetyTest.cpp: halvrin-convert run as a real child process and made to fail or
// stopped on the way, in every way a user or the system can. Whatever happens, the input keeps
// its bytes, a previous good output keeps its bytes, and no temporary file stays behind (a
// process killed outright may leave only its temporary file, never a cut output).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testkit/LogOracle.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPrevious = "<ADIF_VER:5>3.1.4 <EOH>\r\nthe previous good output\r\n";

std::string Records(int count) {
    std::string log = "<ADIF_VER:5>3.1.4 <EOH>\r\n";
    for (int i = 0; i < count; ++i) {
        log +=
            "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240101 <TIME_ON:6>120000 "
            "<TIME_OFF:6>1215" +
            std::to_string(10 + i % 50) + " <EOR>\r\n";
    }
    return log;
}

// How the child is started: its arguments, its standard streams, its limits.
struct Launch {
    std::vector<std::string> arguments;
    std::string standardInput = "/dev/null";  // a path, or "" for a closed stream
    std::string standardOutput;               // a path; empty: a file in the folder
    bool ignoreInterrupt = false;             // as a shell's background job starts
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t memoryLimit = RLIM_INFINITY;
};

Launch Arguments(std::vector<std::string> arguments) {
    Launch launch;
    launch.arguments = std::move(arguments);
    return launch;
}

// The converter as a child process in `dir`; its standard error goes to dir/.stderr.
class Converter {
  public:
    Converter(const TempDir& dir, const Launch& launch) : m_dir(dir) {
        std::string out = launch.standardOutput.empty() ? dir / ".stdout" : launch.standardOutput;
        std::vector<std::string> words{HALVRIN_CONVERT_PATH};
        words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
        m_pid = fork();
        if (m_pid == 0) {
            RunChild(launch, out, words);
        }
    }

    // The raw wait status.
    int Wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        return status;
    }
    void Signal(int signal) const { kill(m_pid, signal); }
    std::string Errors() const { return ReadBytes(m_dir / ".stderr"); }

  private:
    [[noreturn]] void RunChild(const Launch& launch, const std::string& out,
                               const std::vector<std::string>& words) const {
        if (chdir(m_dir.Path().c_str()) != 0) {
            _exit(120);
        }
        if (launch.standardInput.empty()) {
            close(STDIN_FILENO);
        } else {
            Redirect(launch.standardInput.c_str(), O_RDONLY, STDIN_FILENO);
        }
        Redirect(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        Redirect(".stderr", O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        signal(SIGINT, launch.ignoreInterrupt ? SIG_IGN : SIG_DFL);
        rlimit fileSize{launch.fileSizeLimit, launch.fileSizeLimit};
        rlimit memory{launch.memoryLimit, launch.memoryLimit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        setrlimit(RLIMIT_AS, &memory);
        std::vector<char*> argv;
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }

    static void Redirect(const char* path, int flags, int target) {
        int fd = open(path, flags, 0644);
        if (fd < 0 || dup2(fd, target) < 0) {
            _exit(121);
        }
        close(fd);
    }

    const TempDir& m_dir;
    pid_t m_pid;
};

std::vector<std::string> TemporaryFiles(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(".halvrin-") != std::string::npos && entry.path().extension() == ".tmp") {
            found.push_back(name);
        }
    }
    return found;
}

bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::string Exited(int code) {
    return "exited with " + std::to_string(code);
}

std::string Describe(int status) {
    if (WIFEXITED(status)) {
        return Exited(WEXITSTATUS(status));
    }
    return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "?";
}

// A folder with the export as tavu2.adi and a previous good output beside it.
class ConverterFaults : public testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(Input(), m_log);
        WriteBytes(Output(), kPrevious);
    }

    // The promise of every row: the input as it was, the previous output as it was, and no
    // temporary file left.
    void ExpectNothingLost() {
        EXPECT_TRUE(ReadBytes(Input()) == m_log) << "the input changed";
        EXPECT_EQ(ReadBytes(Output()), kPrevious) << "the previous output changed";
        EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty()) << "a temporary file was left";
    }

    std::string Input() const { return m_dir / "tavu2.adi"; }
    std::string Output() const { return m_dir / "Tavu_to_Logger.adi"; }

    TempDir m_dir;
    std::string m_log = Records(20000);
};

// ---------------------------------------------------------------- failures the run meets

struct FaultCase {
    const char* name;
    std::function<void(const TempDir& dir, Launch& launch)> arrange;
    int exitCode;
    std::string error;
};
void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

const std::string kKept = "; 'Tavu_to_Logger.adi' is left as it was\n";

const FaultCase kFaultCases[] = {
    {"input name taken by a folder",
     [](const TempDir& dir, Launch& launch) {
         fs::create_directory(dir / "folder.adi");
         launch.arguments = {"folder.adi"};
     },
     1, "halvrin-convert: cannot read 'folder.adi': Is a directory" + kKept},
    {"standard input is a folder",
     [](const TempDir& dir, Launch& launch) {
         launch.arguments = {"-", "Tavu_to_Logger.adi"};
         launch.standardInput = dir.Path().string();
     },
     1, "halvrin-convert: cannot read standard input: Is a directory" + kKept},
    {"standard input closed",
     [](const TempDir&, Launch& launch) {
         launch.arguments = {"-", "Tavu_to_Logger.adi"};
         launch.standardInput = "";
     },
     1, "halvrin-convert: cannot read standard input: Bad file descriptor" + kKept},
    {"file size limit (ulimit -f)",
     [](const TempDir&, Launch& launch) { launch.fileSizeLimit = 256 * 1024; }, 2,
     "halvrin-convert: cannot write 'Tavu_to_Logger.adi': File too large" + kKept},
    {"a line longer than 64 MiB",
     [](const TempDir& dir, Launch& launch) {
         std::ofstream(dir / "long.adi") << "<EOH>\n" << std::string((64 << 20) + 1, 'x');
         launch.arguments = {"long.adi"};
     },
     1, "halvrin-convert: cannot read 'long.adi': line 2 is longer than 64 MiB" + kKept},
    {"an endless line (/dev/zero)",
     [](const TempDir&, Launch& launch) { launch.arguments = {"/dev/zero"}; }, 1,
     "halvrin-convert: cannot read '/dev/zero': line 1 is longer than 64 MiB" + kKept},
    {"a 300 MB line under a 512 MiB memory limit",
     [](const TempDir& dir, Launch& launch) {
         std::ofstream(dir / "huge.adi");
         fs::resize_file(dir / "huge.adi", 300u << 20);  // sparse: NUL bytes, no disk used
         launch.arguments = {"huge.adi"};
         launch.memoryLimit = 512u << 20;
     },
     1, "halvrin-convert: cannot read 'huge.adi': line 1 is longer than 64 MiB" + kKept},
    {"a 300 MB line under a 60 MiB memory limit",
     [](const TempDir& dir, Launch& launch) {
         std::ofstream(dir / "huge.adi");
         fs::resize_file(dir / "huge.adi", 300u << 20);
         launch.arguments = {"huge.adi"};
         launch.memoryLimit = 60u << 20;
     },
     1, "halvrin-convert: not enough memory for line 1 of 'huge.adi'" + kKept},
};

class ConverterFault : public ConverterFaults, public testing::WithParamInterface<FaultCase> {};

TEST_P(ConverterFault, SaysWhyAndLosesNothing) {
    Launch launch;
    GetParam().arrange(m_dir, launch);
    if (kSanitizerBuild && launch.memoryLimit != RLIM_INFINITY) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    }
    m_log = ReadBytes(Input());
    Converter converter(m_dir, launch);
    int status = converter.Wait();
    EXPECT_EQ(Describe(status), Exited(GetParam().exitCode));
    EXPECT_EQ(converter.Errors(), GetParam().error);
    ExpectNothingLost();
}

INSTANTIATE_TEST_SUITE_P(Rows, ConverterFault, testing::ValuesIn(kFaultCases), RowName());

// A small file system of its own, mounted in a mount namespace of this test process only.
TEST_F(ConverterFaults, FullDiskPartWayKeepsThePreviousOutput) {
    fs::create_directory(m_dir / "small");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", (m_dir / "small").c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    WriteBytes(m_dir / "small/Tavu_to_Logger.adi", kPrevious);
    Converter converter(m_dir, Arguments({"tavu2.adi", "small/Tavu_to_Logger.adi"}));
    EXPECT_EQ(Describe(converter.Wait()), Exited(2));
    EXPECT_EQ(converter.Errors(),
              "halvrin-convert: cannot write 'small/Tavu_to_Logger.adi': No space left on device; "
              "'small/Tavu_to_Logger.adi' is left as it was\n");
    EXPECT_EQ(ReadBytes(m_dir / "small/Tavu_to_Logger.adi"), kPrevious);
    ExpectNothingLost();
    umount((m_dir / "small").c_str());
}

// ---------------------------------------------------------------- stopped from outside

// The converter reads its export from a pipe the test writes: it is mid-run, its temporary
// output made, for as long as the test holds the pipe open.
class Feed {
  public:
    explicit Feed(const std::string& path) : m_path(path) { mkfifo(path.c_str(), 0644); }
    ~Feed() { Close(); }
    void Open() { m_fd = open(m_path.c_str(), O_WRONLY); }
    void Write(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t written = write(m_fd, bytes.data() + at, bytes.size() - at);
            if (written <= 0) {
                return;
            }
            at += static_cast<std::size_t>(written);
        }
    }
    void Close() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

  private:
    std::string m_path;
    int m_fd = -1;
};

struct StopCase {
    const char* name;
    int signal;
};
void PrintTo(const StopCase& row, std::ostream* out) {
    *out << row.name;
}

class ConverterStopped : public ConverterFaults, public testing::WithParamInterface<StopCase> {};

TEST_P(ConverterStopped, EndsAsStoppedAndLeavesThePreviousOutput) {
    Feed feed(m_dir / "feed.adi");
    Converter converter(m_dir, Arguments({"feed.adi", "Tavu_to_Logger.adi"}));
    feed.Open();
    feed.Write(Records(10000));
    ASSERT_TRUE(WaitUntil([&] { return !TemporaryFiles(m_dir.Path()).empty(); }))
        << "the converter never began its output";
    converter.Signal(GetParam().signal);
    int status = converter.Wait();
    feed.Close();

    ASSERT_TRUE(WIFSIGNALED(status)) << Describe(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal) << "a calling script must see it was stopped";
    EXPECT_EQ(ReadBytes(Output()), kPrevious);
    EXPECT_TRUE(ReadBytes(Input()) == m_log);
    if (GetParam().signal == SIGKILL) {
        // Nothing can clean up after SIGKILL: the temporary file may stay, the output is whole.
        EXPECT_EQ(TemporaryFiles(m_dir.Path()).size(), 1u);
        return;
    }
    EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty());
    EXPECT_EQ(converter.Errors(),
              "halvrin-convert: stopped by " + std::string(GetParam().name) + kKept);
}

INSTANTIATE_TEST_SUITE_P(Signals, ConverterStopped,
                         testing::Values(StopCase{"SIGINT", SIGINT}, StopCase{"SIGTERM", SIGTERM},
                                         StopCase{"SIGHUP", SIGHUP}, StopCase{"SIGKILL", SIGKILL}),
                         RowName());

TEST_F(ConverterFaults, BackgroundJobKeepsIgnoringInterrupts) {
    Feed feed(m_dir / "feed.adi");
    Launch launch = Arguments({"feed.adi", "Tavu_to_Logger.adi"});
    launch.ignoreInterrupt = true;
    Converter converter(m_dir, launch);
    feed.Open();
    std::string log = Records(10000);
    feed.Write(log.substr(0, log.size() / 2));
    ASSERT_TRUE(WaitUntil([&] { return !TemporaryFiles(m_dir.Path()).empty(); }));
    converter.Signal(SIGINT);
    feed.Write(log.substr(log.size() / 2));
    feed.Close();
    EXPECT_EQ(Describe(converter.Wait()), Exited(0)) << converter.Errors();
    EXPECT_TRUE(ReadBytes(Output()) == oracle::ConvertedFile(log));
    EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty());
}

TEST_F(ConverterFaults, WriterStoppingMidLineEndsTheLastLine) {
    Feed feed(m_dir / "feed.adi");
    Converter converter(m_dir, Arguments({"--quiet", "feed.adi", "Tavu_to_Logger.adi"}));
    feed.Open();
    std::string log = Records(3) + "<STATION_CALLSIGN:5>OH1AA <TIME_ON:6>120000 <TIME_OF";
    feed.Write(log);
    feed.Close();
    EXPECT_EQ(Describe(converter.Wait()), Exited(0)) << converter.Errors();
    EXPECT_EQ(ReadBytes(Output()), oracle::ConvertedFile(log));
}

// ---------------------------------------------------------------- an input that changes

// The output is a pipe the test reads: the converter waits on it, part-way through the input,
// while the test changes the input.
struct ChangeCase {
    const char* name;
    void (*change)(const std::string& input);
};
void PrintTo(const ChangeCase& row, std::ostream* out) {
    *out << row.name;
}

class InputChanging : public ConverterFaults, public testing::WithParamInterface<ChangeCase> {};

TEST_P(InputChanging, IsAReadFailure) {
    m_log = Records(40000);
    WriteBytes(Input(), m_log);
    std::string pipe = m_dir / "out.fifo";
    mkfifo(pipe.c_str(), 0644);
    Converter converter(m_dir, Arguments({"tavu2.adi", "out.fifo"}));
    int reader = open(pipe.c_str(), O_RDONLY);
    char chunk[4096];
    ASSERT_GT(read(reader, chunk, sizeof chunk), 0);
    GetParam().change(Input());
    while (read(reader, chunk, sizeof chunk) > 0) {
    }
    close(reader);
    EXPECT_EQ(Describe(converter.Wait()), Exited(1));
    EXPECT_EQ(converter.Errors(),
              "halvrin-convert: 'tavu2.adi' changed while it was being read; what reached "
              "'out.fifo' is incomplete\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, InputChanging,
    testing::Values(ChangeCase{"cut short",
                               [](const std::string& input) { fs::resize_file(input, 100000); }},
                    ChangeCase{"appended to",
                               [](const std::string& input) {
                                   std::ofstream(input, std::ios::app) << Records(1).substr(25);
                               }},
                    ChangeCase{"rewritten in place, same size",
                               [](const std::string& input) {
                                   std::this_thread::sleep_for(20ms);  // a later modification time
                                   std::fstream file(input, std::ios::in | std::ios::out);
                                   file.seekp(100);
                                   file << "X";
                               }}),
    RowName());

// ---------------------------------------------------------------- links and pipes

TEST_F(ConverterFaults, ReplacesTheFileASymbolicLinkLeadsToAndKeepsTheLink) {
    fs::create_directory(m_dir / "logs");
    WriteBytes(m_dir / "logs/real.adi", kPrevious);
    fs::create_symlink("logs/real.adi", m_dir / "link.adi");
    fs::create_symlink("logs/new.adi", m_dir / "dangling.adi");

    for (const char* name : {"link.adi", "dangling.adi"}) {
        Converter converter(m_dir, Arguments({"--quiet", "tavu2.adi", name}));
        EXPECT_EQ(Describe(converter.Wait()), Exited(0)) << converter.Errors();
        EXPECT_TRUE(fs::is_symlink(m_dir / name)) << name;
    }
    EXPECT_TRUE(ReadBytes(m_dir / "logs/real.adi") == oracle::ConvertedFile(m_log));
    EXPECT_TRUE(ReadBytes(m_dir / "logs/new.adi") == oracle::ConvertedFile(m_log));
    EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty());
}

TEST_F(ConverterFaults, KeepsThePermissionsOfTheOutputItReplaces) {
    fs::permissions(Output(), fs::perms(0640));
    Converter converter(m_dir, Arguments({"--quiet"}));
    EXPECT_EQ(Describe(converter.Wait()), Exited(0));
    EXPECT_EQ(fs::status(Output()).permissions(), fs::perms(0640));
}

TEST_F(ConverterFaults, EndsQuietlyWhenItsReaderGoesAway) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    std::string readEnd = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
    Launch launch = Arguments({"tavu2.adi", "-"});
    launch.standardOutput = readEnd;
    Converter converter(m_dir, launch);
    close(pipeEnds[1]);
    char chunk[100];
    ASSERT_GT(read(pipeEnds[0], chunk, sizeof chunk), 0);
    close(pipeEnds[0]);
    int status = converter.Wait();
    EXPECT_EQ(Describe(status), "killed by signal " + std::to_string(SIGPIPE));
    EXPECT_EQ(converter.Errors(), "");
    ExpectNothingLost();
}

// Its own text on a standard output that cannot take it is a failure, not a success.
TEST_F(ConverterFaults, FailsWhenItsOwnTextCannotBeWritten) {
    // --all, so that --check has something to list.
    const std::vector<std::vector<std::string>> ownText = {
        {"--help"}, {"--version"}, {"--check", "--all"}};
    for (const std::vector<std::string>& options : ownText) {
        Launch launch = Arguments(options);
        launch.standardOutput = "/dev/full";
        Converter converter(m_dir, launch);
        EXPECT_EQ(Describe(converter.Wait()), Exited(2)) << options[0];
        EXPECT_NE(converter.Errors().find("halvrin-convert: cannot write standard output\n"),
                  std::string::npos)
            << options[0] << ": " << converter.Errors();
    }
    ExpectNothingLost();
}

}  // namespace
