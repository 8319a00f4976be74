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

#include <algorithm>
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

// The bytes every fixture puts in Tavu_to_Logger.adi before a run; most tests compare the output
// with these afterwards to prove the run left it alone.
const std::string kPrevious = "<ADIF_VER:5>3.1.4 <EOH>\r\nthe previous good output\r\n";

// Builds an ADIF log of `count` records after one header line. Only the last two digits of
// TIME_OFF vary, as 10 + i % 50: i = 0 gives 121510, i = 49 gives 121559, and i = 50 gives 121510
// again. The log's size therefore grows linearly with `count`.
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
    // RunChild closes standard input when this is empty, so the converter meets a descriptor that
    // is not open ("Bad file descriptor").
    std::string standardInput = "/dev/null";  // a path, or "" for a closed stream
    // Opened with O_TRUNC by RunChild; "/dev/full" and /proc descriptor paths are also used here.
    std::string standardOutput;               // a path; empty: a file in the folder
    // Set to SIG_IGN before execv; an ignored disposition survives exec, so the converter starts
    // with SIGINT already ignored.
    bool ignoreInterrupt = false;             // as a shell's background job starts
    // Applied as both the soft and the hard limit, so the converter cannot raise it again.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    rlim_t memoryLimit = RLIM_INFINITY;
    // A program the converter runs under, with its options: strace, to fail or pause one call.
    std::vector<std::string> tracer;
};

Launch Arguments(std::vector<std::string> arguments) {
    Launch launch;
    launch.arguments = std::move(arguments);
    return launch;
}

// The converter as a child process in `dir`; its standard error goes to dir/.stderr.
class Converter {
  public:
    // Forks at once. The parent keeps only the pid; the child goes into RunChild and never
    // returns. With a tracer, the tracer's words come first, so argv[0] is the tracer and the
    // converter path is its argument.
    Converter(const TempDir& dir, const Launch& launch) : m_dir(dir) {
        std::string out = launch.standardOutput.empty() ? dir / ".stdout" : launch.standardOutput;
        std::vector<std::string> words = launch.tracer;
        words.push_back(HALVRIN_CONVERT_PATH);
        words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
        m_pid = fork();
        if (m_pid == 0) {
            RunChild(launch, out, words);
        }
    }

    // The raw wait status.
    int Wait() {
        // Blocks until the child ends; decode the result with Describe or the W* macros.
        int status = 0;
        waitpid(m_pid, &status, 0);
        return status;
    }
    void Signal(int signal) const { kill(m_pid, signal); }
    // Signals the converter itself when it runs under a tracer.
    void SignalTraced(int signal) const {
        // Under a tracer m_pid is the tracer itself, so the converter is found as its child; a
        // signal sent to m_pid would reach the tracer instead. The ASSERT returns only from this
        // function.
        pid_t converter = ChildOf(m_pid);
        ASSERT_NE(converter, 0) << "the tracer started no converter";
        kill(converter, signal);
    }
    std::string Errors() const { return ReadBytes(m_dir / ".stderr"); }

  private:
    // Runs in the forked child. Each failure before exec ends the child with its own code: 120 for
    // chdir, 121 for a redirect and 127 for execv. _exit keeps the child from running the test
    // process's exit handlers or flushing its copied stdio buffers.
    [[noreturn]] void RunChild(const Launch& launch, const std::string& out,
                               const std::vector<std::string>& words) const {
        // Relative paths in the arguments, in the trace file and in ".stderr" all resolve against
        // the test folder from here on.
        if (chdir(m_dir.Path().c_str()) != 0) {
            _exit(120);
        }
        if (launch.standardInput.empty()) {
            close(STDIN_FILENO);
        } else {
            // Opening a folder O_RDONLY succeeds; only the converter's read then fails, with "Is a
            // directory".
            Redirect(launch.standardInput.c_str(), O_RDONLY, STDIN_FILENO);
        }
        Redirect(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        Redirect(".stderr", O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        // An explicit SIG_DFL keeps a SIGINT setting inherited from the test runner from reaching
        // the converter.
        signal(SIGINT, launch.ignoreInterrupt ? SIG_IGN : SIG_DFL);
        if (!launch.tracer.empty()) {
            // A sanitized converter's leak check cannot run under a tracer, and would say so.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        }
        // Past RLIMIT_FSIZE a write fails; the file size row expects the converter to report "File
        // too large".
        rlimit fileSize{launch.fileSizeLimit, launch.fileSizeLimit};
        rlimit memory{launch.memoryLimit, launch.memoryLimit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        // RLIMIT_AS caps all address space, not only the heap. Sanitizer builds reserve more than
        // these limits allow, so the memory rows skip there.
        setrlimit(RLIMIT_AS, &memory);
        // The pointers point into `words`, which stays alive until execv replaces the process
        // image.
        std::vector<char*> argv;
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a full path: "/usr/bin/strace" or
        // HALVRIN_CONVERT_PATH.
        execv(argv[0], argv.data());
        _exit(127);
    }

    // Reads the first pid listed for the main thread of `parent`. If the file is empty or cannot
    // be read, the extraction fails and 0 is returned.
    static pid_t ChildOf(pid_t parent) {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" +
                               std::to_string(parent) + "/children");
        pid_t child = 0;
        children >> child;
        return child;
    }

    static void Redirect(const char* path, int flags, int target) {
        // The 0644 mode matters only when O_CREAT creates the file. After dup2 the original
        // descriptor is closed, so only `target` refers to the file.
        int fd = open(path, flags, 0644);
        if (fd < 0 || dup2(fd, target) < 0) {
            _exit(121);
        }
        close(fd);
    }

    // A reference: the TempDir must outlive the Converter.
    const TempDir& m_dir;
    pid_t m_pid;
};

// Walks subfolders too, so temporary files in "small" or "logs" count. A name matches only if it
// contains ".halvrin-" and ends in ".tmp": "x.halvrin-1.tmp" matches, "x.halvrin-1.adi" does not.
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
    // Polls up to 1000 times, 10 ms apart, about ten seconds in all, and gives false if the
    // condition never held.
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

// Yields text that can be compared with Exited(n), so a failed check shows, say, "killed by signal
// 9" against "exited with 2". A status that is neither an exit nor a signal gives "?".
std::string Describe(int status) {
    if (WIFEXITED(status)) {
        return Exited(WEXITSTATUS(status));
    }
    return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "?";
}

// A folder with the export as tavu2.adi and a previous good output beside it.
class ConverterFaults : public testing::Test {
  protected:
    // Runs before each test body: it writes the 20000-record input and the previous good output.
    void SetUp() override {
        WriteBytes(Input(), m_log);
        WriteBytes(Output(), kPrevious);
    }

    // The promise of every row: the input as it was, the previous output as it was, and no
    // temporary file left.
    void ExpectNothingLost() {
        // Comparing with == inside EXPECT_TRUE keeps gtest from printing both multi-megabyte
        // strings when they differ.
        EXPECT_TRUE(ReadBytes(Input()) == m_log) << "the input changed";
        EXPECT_EQ(ReadBytes(Output()), kPrevious) << "the previous output changed";
        EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty()) << "a temporary file was left";
    }

    std::string Input() const { return m_dir / "tavu2.adi"; }
    std::string Output() const { return m_dir / "Tavu_to_Logger.adi"; }

    TempDir m_dir;
    // Initialised before SetUp writes it. Tests that build another input set m_log again, so the
    // checks compare against what the child was given.
    std::string m_log = Records(20000);
};

// ---------------------------------------------------------------- failures the run meets

struct FaultCase {
    const char* name;
    // Fills in the launch and creates whatever files the row needs; a launch with no arguments
    // reads tavu2.adi and writes Tavu_to_Logger.adi, the two files SetUp made.
    std::function<void(const TempDir& dir, Launch& launch)> arrange;
    int exitCode;
    std::string error;
};
// gtest prints a parameter through this, so failure messages name the row.
void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

// The ending each expected message shares when a run fails and the previous output stays.
const std::string kKept = "; 'Tavu_to_Logger.adi' is left as it was\n";

// Each row gives a setup, the exit code it expects and its exact standard error text.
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
         // At 512 MiB the 64 MiB line cap is what stops the read. At 60 MiB, below the cap, the
         // memory runs out first and the message changes.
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
    // Re-reads the input so ExpectNothingLost compares with the bytes on disk at launch.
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
    // A new mount namespace, with / made private recursively, keeps the tmpfs from showing outside
    // this process. The child forked later inherits the namespace and so sees the 256 KiB file
    // system. Without the privileges the test skips.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", (m_dir / "small").c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    // The previous output lives on the small file system, so the converter's temporary file must
    // be made there too and runs out of space.
    WriteBytes(m_dir / "small/Tavu_to_Logger.adi", kPrevious);
    Converter converter(m_dir, Arguments({"tavu2.adi", "small/Tavu_to_Logger.adi"}));
    EXPECT_EQ(Describe(converter.Wait()), Exited(2));
    EXPECT_EQ(converter.Errors(),
              "halvrin-convert: cannot write 'small/Tavu_to_Logger.adi': No space left on device; "
              "'small/Tavu_to_Logger.adi' is left as it was\n");
    // ExpectNothingLost checks the folder's own output and scans "small" recursively for temporary
    // files, so both places are covered.
    EXPECT_EQ(ReadBytes(m_dir / "small/Tavu_to_Logger.adi"), kPrevious);
    ExpectNothingLost();
    // Reached only if no ASSERT returned earlier; the EXPECT checks above do not stop the test.
    umount((m_dir / "small").c_str());
}

// ---------------------------------------------------------------- stopped from outside

// The converter reads its export from a pipe the test writes: it is mid-run, its temporary
// output made, for as long as the test holds the pipe open.
class Feed {
  public:
    // A named pipe: the converter reads the input as it arrives, so the test decides when the
    // input ends.
    explicit Feed(const std::string& path) : m_path(path) { mkfifo(path.c_str(), 0644); }
    ~Feed() { Close(); }
    // Blocks until the converter opens the pipe for reading, so it must come after the Converter
    // is constructed.
    void Open() { m_fd = open(m_path.c_str(), O_WRONLY); }
    void Write(const std::string& bytes) {
        // A pipe may take fewer bytes than asked, so the loop writes the rest. It gives up quietly
        // on an error or a zero-length write.
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t written = write(m_fd, bytes.data() + at, bytes.size() - at);
            if (written <= 0) {
                return;
            }
            at += static_cast<std::size_t>(written);
        }
    }
    // Resets m_fd so the destructor's call does nothing. Closing gives the converter end of file.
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
    // Writes whole records but keeps the pipe open, so the converter waits for more input with its
    // temporary output made.
    feed.Write(Records(10000));
    ASSERT_TRUE(WaitUntil([&] { return !TemporaryFiles(m_dir.Path()).empty(); }))
        << "the converter never began its output";
    converter.Signal(GetParam().signal);
    int status = converter.Wait();
    // Closed only after Wait; until then the converter cannot reach the end of its input.
    feed.Close();

    ASSERT_TRUE(WIFSIGNALED(status)) << Describe(status);
    // The converter must end by the very signal it got, not by exiting with a code.
    EXPECT_EQ(WTERMSIG(status), GetParam().signal) << "a calling script must see it was stopped";
    EXPECT_EQ(ReadBytes(Output()), kPrevious);
    EXPECT_TRUE(ReadBytes(Input()) == m_log);
    // SIGKILL cannot be caught, so exactly one temporary file remains and the output still holds
    // kPrevious.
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
    // The split falls wherever half the size lands, usually inside a record. SIGINT arrives
    // between the two halves, once the temporary file shows the run is under way.
    feed.Write(log.substr(0, log.size() / 2));
    ASSERT_TRUE(WaitUntil([&] { return !TemporaryFiles(m_dir.Path()).empty(); }));
    converter.Signal(SIGINT);
    feed.Write(log.substr(log.size() / 2));
    feed.Close();
    EXPECT_EQ(Describe(converter.Wait()), Exited(0)) << converter.Errors();
    // The output must be the whole log converted, so the ignored SIGINT lost nothing.
    EXPECT_TRUE(ReadBytes(Output()) == oracle::ConvertedFile(log));
    EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty());
}

TEST_F(ConverterFaults, WriterStoppingMidLineEndsTheLastLine) {
    Feed feed(m_dir / "feed.adi");
    Converter converter(m_dir, Arguments({"--quiet", "feed.adi", "Tavu_to_Logger.adi"}));
    feed.Open();
    // Three whole records, then a record cut inside a field name with no line end. The oracle
    // decides what the converted cut record must look like.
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
    // A plain function pointer; the lambdas in the rows capture nothing, so they convert to it.
    void (*change)(const std::string& input);
};
void PrintTo(const ChangeCase& row, std::ostream* out) {
    *out << row.name;
}

class InputChanging : public ConverterFaults, public testing::WithParamInterface<ChangeCase> {};

TEST_P(InputChanging, IsAReadFailure) {
    // 40000 records, twice the usual, so the converter is still far from the end when the pipe
    // fills and its write blocks.
    m_log = Records(40000);
    WriteBytes(Input(), m_log);
    std::string pipe = m_dir / "out.fifo";
    mkfifo(pipe.c_str(), 0644);
    Converter converter(m_dir, Arguments({"tavu2.adi", "out.fifo"}));
    // Blocks until the converter opens out.fifo for writing.
    int reader = open(pipe.c_str(), O_RDONLY);
    char chunk[4096];
    // One chunk read shows the converter has started writing before the input is changed.
    ASSERT_GT(read(reader, chunk, sizeof chunk), 0);
    GetParam().change(Input());
    // Drains the pipe to end of file so the converter is never left blocked on a full pipe and can
    // exit.
    while (read(reader, chunk, sizeof chunk) > 0) {
    }
    close(reader);
    EXPECT_EQ(Describe(converter.Wait()), Exited(1));
    // A pipe cannot be kept as it was, so this message does not end with kKept.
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
                                   // The header "<ADIF_VER:5>3.1.4 <EOH>\r\n" is 25 bytes, so
                                   // substr(25) appends one record without a second header.
                                   std::ofstream(input, std::ios::app) << Records(1).substr(25);
                               }},
                    ChangeCase{"rewritten in place, same size",
                               [](const std::string& input) {
                                   // The 20 ms wait makes the modification time differ from the
                                   // one the converter saw.
                                   std::this_thread::sleep_for(20ms);  // a later modification time
                                   std::fstream file(input, std::ios::in | std::ios::out);
                                   // Overwrites byte 100 with 'X'; the file size stays the same.
                                   file.seekp(100);
                                   file << "X";
                               }},
                    // As `touch -d` after an edit does: only the change time still tells.
                    ChangeCase{"rewritten in place, same size, time set back",
                               [](const std::string& input) {
                                   // After the edit the modification time is put back. Setting it
                                   // still moves the change time, and that is all that is left to
                                   // tell.
                                   auto before = fs::last_write_time(input);
                                   {
                                       std::fstream file(input, std::ios::in | std::ios::out);
                                       file.seekp(100);
                                       file << "X";
                                   }
                                   fs::last_write_time(input, before);
                               }}),
    RowName());

// ---------------------------------------------------------------- links and pipes

TEST_F(ConverterFaults, ReplacesTheFileASymbolicLinkLeadsToAndKeepsTheLink) {
    fs::create_directory(m_dir / "logs");
    WriteBytes(m_dir / "logs/real.adi", kPrevious);
    // One link to an existing file and one dangling link, whose target logs/new.adi the run must
    // create.
    fs::create_symlink("logs/real.adi", m_dir / "link.adi");
    fs::create_symlink("logs/new.adi", m_dir / "dangling.adi");

    for (const char* name : {"link.adi", "dangling.adi"}) {
        Converter converter(m_dir, Arguments({"--quiet", "tavu2.adi", name}));
        EXPECT_EQ(Describe(converter.Wait()), Exited(0)) << converter.Errors();
        // The name must still be a link after each run; only its target gets the new bytes.
        EXPECT_TRUE(fs::is_symlink(m_dir / name)) << name;
    }
    EXPECT_TRUE(ReadBytes(m_dir / "logs/real.adi") == oracle::ConvertedFile(m_log));
    EXPECT_TRUE(ReadBytes(m_dir / "logs/new.adi") == oracle::ConvertedFile(m_log));
    EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty());
}

TEST_F(ConverterFaults, KeepsThePermissionsOfTheOutputItReplaces) {
    // The expected temporary file is created owner-only (0600), so keeping 0640 requires the
    // converter to copy the mode over.
    fs::permissions(Output(), fs::perms(0640));
    Converter converter(m_dir, Arguments({"--quiet"}));
    EXPECT_EQ(Describe(converter.Wait()), Exited(0));
    EXPECT_EQ(fs::status(Output()).permissions(), fs::perms(0640));
}

TEST_F(ConverterFaults, EndsQuietlyWhenItsReaderGoesAway) {
    int pipeEnds[2];
    // Child standard output here is a pipe. O_CLOEXEC keeps both ends out of the exec'd converter,
    // which holds only what it opened through /proc.
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    // In the child, /proc/self names the child, which still holds pipeEnds[1] before execv, so
    // this opens that end of the pipe.
    std::string readEnd = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
    Launch launch = Arguments({"tavu2.adi", "-"});
    launch.standardOutput = readEnd;
    Converter converter(m_dir, launch);
    // The child now holds the only end the converter writes to, so closing the read end below
    // leaves the converter writing into a pipe with no reader.
    close(pipeEnds[1]);
    char chunk[100];
    ASSERT_GT(read(pipeEnds[0], chunk, sizeof chunk), 0);
    // After 100 bytes the reader goes away, and the converter's next write raises SIGPIPE.
    close(pipeEnds[0]);
    int status = converter.Wait();
    EXPECT_EQ(Describe(status), "killed by signal " + std::to_string(SIGPIPE));
    // Ended by SIGPIPE, the converter must print nothing on standard error.
    EXPECT_EQ(converter.Errors(), "");
    ExpectNothingLost();
}

// Its own text on a standard output that cannot take it is a failure, not a success.
TEST_F(ConverterFaults, FailsWhenItsOwnTextCannotBeWritten) {
    // --all, so that --check has something to list.
    const std::vector<std::vector<std::string>> ownText = {
        {"--help"}, {"--version"}, {"--check", "--all"}};
    // Each option writes only its own text. Writes to /dev/full fail, and the run must end with
    // code 2 and say so.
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

// ---------------------------------------------------------------- one system call failed or paused

// strace runs the converter and fails or pauses exactly the call the options name. Its own
// report goes to `traceFile` in the folder ("/dev/null": none).
std::vector<std::string> Strace(std::vector<std::string> options,
                                const std::string& traceFile = "/dev/null") {
    // -f follows the converter's children, -qq hides strace's own attach and exit notes, and -o
    // sends the report to a file. A relative file resolves in the test folder.
    std::vector<std::string> words{"/usr/bin/strace", "-f", "-qq", "-o", traceFile};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

std::vector<std::string> Lines(const std::string& text) {
    // The report is split into lines; with -P, strace adds lines naming the paths it filters by,
    // and those are removed next.
    std::vector<std::string> lines = oracle::SplitLines(text);
    // strace's own notes on the paths it filters by are not calls.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) {
                                   return line.find("Requested path") != std::string::npos;
                               }),
                lines.end());
    return lines;
}

// The calls strace saw, each a line of its report: for counting them before failing one.
std::vector<std::string> TracedCalls(const TempDir& dir, std::vector<std::string> arguments,
                                     std::vector<std::string> options) {
    // A run only for counting. The caller picks a call's position from it, then repeats the run
    // with that call failed or paused.
    Launch launch = Arguments(std::move(arguments));
    launch.tracer = Strace(std::move(options), ".trace");
    Converter converter(dir, launch);
    converter.Wait();
    return Lines(ReadBytes(dir / ".trace"));
}

// Its SetUp fails each test when strace is absent; a fatal failure in SetUp skips the test body.
class SystemCalls : public ConverterFaults {
  protected:
    void SetUp() override {
        ConverterFaults::SetUp();
        if (!fs::exists("/usr/bin/strace")) {
            GTEST_FAIL() << "strace is missing: scripts/install-deps.sh installs it";
        }
    }
    std::string Converted() const { return oracle::ConvertedFile(m_log); }
};

constexpr std::size_t kNowhere = std::string::npos;

// The first line at or after `from` that holds every one of `parts`; kNowhere when none does.
std::size_t Find(const std::vector<std::string>& lines, const std::vector<std::string>& parts,
                 std::size_t from) {
    // If `from` is kNowhere the loop never runs and kNowhere comes back, so one missed step
    // carries through every later Find in a chain.
    for (std::size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const std::string& part : parts) {
            all = all && lines[i].find(part) != std::string::npos;
        }
        if (all) {
            return i;
        }
    }
    return kNowhere;
}

// The descriptor a call returned.
std::string Returned(const std::string& call) {
    // The text after the last "= ": for `openat(AT_FDCWD, "x", O_RDONLY) = 3` it gives "3".
    return call.substr(call.rfind("= ") + 2);
}

// What a power cut may leave depends on this order alone: the new bytes are on the disk before
// the name moves to them, and the name is on the disk before the run says it is done.
TEST_F(SystemCalls, WritesTheOutputThroughBeforeItTakesItsName) {
    std::vector<std::string> calls =
        TracedCalls(m_dir, {"--quiet"},
                    {"-e",
                     "trace=openat,write,fchmod,fdatasync,fsync,close,rename,renameat,"
                     "renameat2"});
    // The temporary file must be created exclusively and owner-only; its descriptor is then
    // followed through each later step.
    std::size_t created = Find(calls, {"openat(", ".halvrin-", "O_CREAT|O_EXCL", ", 0600)"}, 0);
    ASSERT_NE(created, kNowhere) << "no owner-only temporary file was created";
    std::string fd = Returned(calls[created]);
    // Each step is looked for only from the line of the one before, so a call out of order is not
    // found.
    std::size_t written = Find(calls, {"write(" + fd + ","}, created);
    std::size_t widened = Find(calls, {"fchmod(" + fd + ", 0"}, written);
    std::size_t synced = Find(calls, {"fdatasync(" + fd + ")", "= 0"}, widened);
    std::size_t closed = Find(calls, {"close(" + fd + ")", "= 0"}, synced);
    // The quote after the name matches the target of the rename, not the temporary name.
    std::size_t renamed =
        Find(calls, {"rename", ".halvrin-", "Tavu_to_Logger.adi\"", "= 0"}, closed);
    // The folder is opened after the rename and synced, so the new name itself reaches the disk.
    std::size_t folder = Find(calls, {"openat(", "\".\"", "O_DIRECTORY"}, renamed);
    // Through the kNowhere chain this one assertion covers every step before it.
    ASSERT_NE(folder, kNowhere) << "the order broke before the folder was opened";
    EXPECT_NE(Find(calls, {"fsync(" + Returned(calls[folder]) + ")", "= 0"}, folder), kNowhere);
    EXPECT_EQ(ReadBytes(Output()), Converted());
}

struct SyncCase {
    const char* name;
    const char* inject;
    int exitCode;
    std::string error;
    bool converted;  // whether the output is the new one
};
void PrintTo(const SyncCase& row, std::ostream* out) {
    *out << row.name;
}

class SyncFailing : public SystemCalls, public testing::WithParamInterface<SyncCase> {};

// Only fdatasync and fsync are traced, and the injection fails every call of the named kind with
// EIO.
TEST_P(SyncFailing, TellsWhatReachedTheDisk) {
    Launch launch = Arguments({"--quiet"});
    launch.tracer = Strace({"-e", "trace=fdatasync,fsync", "-e", GetParam().inject});
    Converter converter(m_dir, launch);
    EXPECT_EQ(Describe(converter.Wait()), Exited(GetParam().exitCode));
    EXPECT_EQ(converter.Errors(), GetParam().error);
    if (GetParam().converted) {
        EXPECT_EQ(ReadBytes(Output()), Converted());
        EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty());
    } else {
        ExpectNothingLost();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SyncFailing,
    testing::Values(
        SyncCase{"the temporary file's sync", "inject=fdatasync:error=EIO", 2,
                 "halvrin-convert: cannot write 'Tavu_to_Logger.adi': Input/output error" + kKept,
                 false},
        SyncCase{"the folder's sync", "inject=fsync:error=EIO", 0,
                 "halvrin-convert: warning: 'Tavu_to_Logger.adi' is written, but its folder could "
                 "not be written out to the disk (Input/output error): after a power cut it may "
                 "be the earlier file again\n",
                 true}),
    RowName());

struct StopCaseInAStep {
    const char* name;
    // The step in which the pause and the signal fall.
    bool inRename;  // else in the call that creates the temporary file
    int signal;
};
void PrintTo(const StopCaseInAStep& row, std::ostream* out) {
    *out << row.name;
}

class StoppedInsideAStep : public SystemCalls,
                           public testing::WithParamInterface<StopCaseInAStep> {};

// The call is paused on its way back (strace's delay_exit) and the stop arrives then: it must
// be handled as the files stand once the call is done, never as they stood before it.
TEST_P(StoppedInsideAStep, SaysWhatBecameOfTheOutput) {
    const StopCaseInAStep& row = GetParam();
    std::string pause;
    if (row.inRename) {
        // delay_exit is in microseconds: each rename-family call is held for 1.5 s after it has
        // done its work.
        pause = "inject=rename,renameat,renameat2:delay_exit=1500000";
    } else {
        // A counting run finds the position of the openat that creates the temporary file.
        // strace's `when` counts from 1, hence creating + 1. The counting run replaced the output,
        // so kPrevious is written back.
        std::vector<std::string> opens = TracedCalls(m_dir, {"--quiet"}, {"-e", "trace=openat"});
        std::size_t creating = Find(opens, {".halvrin-", "O_CREAT"}, 0);
        ASSERT_NE(creating, kNowhere);
        WriteBytes(Output(), kPrevious);
        pause = "inject=openat:delay_exit=1500000:when=" + std::to_string(creating + 1);
    }
    Launch launch = Arguments({"--quiet"});
    launch.tracer = Strace({"-e", "trace=openat,rename,renameat,renameat2", "-e", pause});
    Converter converter(m_dir, launch);
    // Waits until the paused call has taken effect: for a rename, the output no longer holds
    // kPrevious; for a create, a temporary file exists. Only then does the signal go out.
    ASSERT_TRUE(WaitUntil([&] {
        return row.inRename ? ReadBytes(Output()) != kPrevious
                            : !TemporaryFiles(m_dir.Path()).empty();
    }));
    // Sent to the converter, not to strace, while the converter is still inside the delayed call.
    converter.SignalTraced(row.signal);
    int status = converter.Wait();
    EXPECT_EQ(Describe(status), "killed by signal " + std::to_string(row.signal));
    std::string stopped =
        std::string("halvrin-convert: stopped by ") + (row.signal == SIGINT    ? "SIGINT"
                                                       : row.signal == SIGTERM ? "SIGTERM"
                                                                               : "SIGHUP");
    if (row.inRename) {
        // The rename was done before the signal was handled, so the run must report the new output
        // as complete, not kept.
        EXPECT_EQ(converter.Errors(),
                  stopped + "; 'Tavu_to_Logger.adi' was already written in full\n");
        EXPECT_EQ(ReadBytes(Output()), Converted());
        EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty());
    } else {
        EXPECT_EQ(converter.Errors(), stopped + kKept);
        ExpectNothingLost();
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, StoppedInsideAStep,
                         testing::Values(StopCaseInAStep{"creating, SIGINT", false, SIGINT},
                                         StopCaseInAStep{"creating, SIGTERM", false, SIGTERM},
                                         StopCaseInAStep{"creating, SIGHUP", false, SIGHUP},
                                         StopCaseInAStep{"renaming, SIGINT", true, SIGINT},
                                         StopCaseInAStep{"renaming, SIGTERM", true, SIGTERM},
                                         StopCaseInAStep{"renaming, SIGHUP", true, SIGHUP}),
                         RowName());

// Named as its own output, the input must be refused whichever look at its identity fails: a
// file the system cannot describe may be any file.
TEST_F(SystemCalls, NeverWritesTheInputWhenItsIdentityCannotBeRead) {
    const std::vector<std::string> sameFile = {"--quiet", "tavu2.adi", "tavu2.adi"};
    // -P limits the trace to calls on tavu2.adi; the counting run gives how many looks at it there
    // are.
    const std::vector<std::string> looks = {"-P", "tavu2.adi", "-e",
                                            "trace=fstat,newfstatat,stat,statx,lstat"};
    std::size_t count = TracedCalls(m_dir, sameFile, looks).size();
    ASSERT_GE(count, 2u) << "the input is looked at when opened and at the end";
    // Each run fails a different look, from the first to the last counted, with EIO. Every one
    // must end with a non-zero code, the input unchanged and no temporary file.
    for (std::size_t when = 1; when <= count; ++when) {
        Launch launch = Arguments(sameFile);
        std::vector<std::string> options = looks;
        options.insert(options.end(), {"-e",
                                       "inject=fstat,newfstatat,stat,statx,lstat:error=EIO:"
                                       "when=" +
                                           std::to_string(when)});
        launch.tracer = Strace(options);
        Converter converter(m_dir, launch);
        int status = converter.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
            << "look " << when << ": " << Describe(status);
        EXPECT_TRUE(ReadBytes(Input()) == m_log) << "look " << when << " wrote over the input";
        EXPECT_TRUE(TemporaryFiles(m_dir.Path()).empty()) << "look " << when;
    }
}

// A read that ends early (a network or FUSE file system, a file cut between checks) is a read
// failure, never a shorter output.
TEST_F(SystemCalls, AnEarlyEndOfTheInputIsAReadFailure) {
    const std::vector<std::string> reads = {"-P", "tavu2.adi", "-e", "trace=read"};
    std::size_t count = TracedCalls(m_dir, {"--quiet"}, reads).size();
    // The counting run replaced the output, so the previous one is written back before the fault
    // runs.
    WriteBytes(Output(), kPrevious);
    ASSERT_GE(count, 3u) << "the input is read in a few chunks";
    // retval=0 makes a read look like end of file. `when` runs from 1 to count - 1 and leaves the
    // last counted read alone.
    for (std::size_t when = 1; when < count; ++when) {
        Launch launch = Arguments({"--quiet"});
        std::vector<std::string> options = reads;
        options.insert(options.end(), {"-e", "inject=read:retval=0:when=" + std::to_string(when)});
        launch.tracer = Strace(options);
        Converter converter(m_dir, launch);
        EXPECT_EQ(Describe(converter.Wait()), Exited(1)) << "read " << when;
        EXPECT_NE(converter.Errors().find("halvrin-convert: cannot read 'tavu2.adi': the system "
                                          "gave "),
                  std::string::npos)
            << converter.Errors();
        // The message must give the input's real size, m_log.size(), to set against the shorter
        // count the system gave.
        EXPECT_NE(converter.Errors().find(" bytes of it where the file has " +
                                          std::to_string(m_log.size()) + kKept),
                  std::string::npos)
            << converter.Errors();
        ExpectNothingLost();
    }
}

}  // namespace
