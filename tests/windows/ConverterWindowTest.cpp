// tests/windows/ConverterWindowTest.cpp: halvrin_converter_window_tests --converter=EXE
// halvrin-convert.exe started as Windows users start it. Double-clicked, it has a console window
// of its own, which closes when it ends: it asks for Enter and waits, its message on the screen.
// Started from cmd or a batch file, which share their console with it, or with its standard
// handles redirected, it never waits.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "testkit/AppDriver.h"
#include "tests/TestSupport.h"

namespace {

std::string g_converter;

const char kLog[] = "<STATION_CALLSIGN:5>OH1AA <TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>\r\n";
const char kConverted[] =
    "<STATION_CALLSIGN:5>OH1AA <TIME_ON:6>121500 <TIME_OFF:6>121500 <EOR>\r\n";
const wchar_t kPrompt[] = L"Press Enter to close this window.";

// A process the test started, in a job of its own: ended, with any process it started in turn
// (cmd's converter), if the test leaves it running.
class Started {
  public:
    Started(const std::wstring& commandLine, const std::string& folder, DWORD flags,
            STARTUPINFOW startup = {}) {
        startup.cb = sizeof startup;
        std::wstring line = commandLine;
        bool inherit = (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
        m_job = CreateJobObjectW(nullptr, nullptr);
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, inherit, flags | CREATE_SUSPENDED,
                            nullptr, WideFromAnsi(folder).c_str(), &startup, &m_process)) {
            ADD_FAILURE() << "cannot start the converter: error " << GetLastError();
            return;
        }
        AssignProcessToJobObject(m_job, m_process.hProcess);
        ResumeThread(m_process.hThread);
    }
    ~Started() {
        if (!ExitedWithin(0)) {
            TerminateJobObject(m_job, 1);
        }
        if (m_process.hProcess != nullptr) {
            WaitForSingleObject(m_process.hProcess, kPatience);
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
        CloseHandle(m_job);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    DWORD Id() const { return m_process.dwProcessId; }
    bool ExitedWithin(DWORD milliseconds) const {
        return m_process.hProcess != nullptr &&
               WaitForSingleObject(m_process.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    DWORD ExitCode() const {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

  private:
    HANDLE m_job = nullptr;
    PROCESS_INFORMATION m_process{};
};

// Works on the console of process `id` as if it were this program's own: a process has at most
// one console, so this one leaves its own (if any) and comes back to none.
template <class Action>
void OnConsoleOf(DWORD id, Action action) {
    FreeConsole();
    if (AttachConsole(id)) {
        action();
        FreeConsole();
    }
}

HANDLE OpenConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// The text in the console window of process `id`, its lines padded to the window's width.
std::wstring ScreenOf(DWORD id) {
    std::wstring text;
    OnConsoleOf(id, [&] {
        HANDLE screen = OpenConsole(L"CONOUT$");
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
            text.resize(static_cast<std::size_t>(info.dwSize.X) *
                        static_cast<std::size_t>(info.dwCursorPosition.Y + 1));
            DWORD read = 0;
            ReadConsoleOutputCharacterW(screen, &text[0], static_cast<DWORD>(text.size()),
                                        COORD{0, 0}, &read);
            text.resize(read);
        }
        CloseHandle(screen);
    });
    return text;
}

// Enter, pressed and let go, as the keyboard gives it to the console window of process `id`.
void PressEnter(DWORD id) {
    OnConsoleOf(id, [] {
        HANDLE keyboard = OpenConsole(L"CONIN$");
        INPUT_RECORD keys[2] = {};
        for (int i = 0; i < 2; ++i) {
            keys[i].EventType = KEY_EVENT;
            KEY_EVENT_RECORD& key = keys[i].Event.KeyEvent;
            key.bKeyDown = i == 0;
            key.wRepeatCount = 1;
            key.wVirtualKeyCode = VK_RETURN;
            key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, 0));
            key.uChar.UnicodeChar = L'\r';
        }
        DWORD written = 0;
        WriteConsoleInputW(keyboard, keys, 2, &written);
        CloseHandle(keyboard);
    });
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

struct DoubleClickRow {
    const char* name;
    const char* log;
    const wchar_t* message;  // on the screen with the prompt
};

void PrintTo(const DoubleClickRow& row, std::ostream* out) {
    *out << row.name;
}

class DoubleClicked : public testing::TestWithParam<DoubleClickRow> {};

const DoubleClickRow kDoubleClickRows[] = {
    {"converted", kLog, L"1 line, 1 record given its TIME_OFF"},
    {"nothing to change", "<station_callsign:5>OH1AA <time_on:6>120000 <eor>\r\n",
     L"halvrin-convert: warning: no line of 'tavu2.adi' begins with <STATION_CALLSIGN"},
};

// Explorer starts a console program in a console of its own, in the program's folder.
TEST_P(DoubleClicked, WaitsForEnterWithItsMessageOnScreen) {
    const DoubleClickRow& row = GetParam();
    TempDir folder;
    WriteBytes(folder / "tavu2.adi", row.log);
    Started converter(WideFromAnsi(Quoted(g_converter)), folder.Path().string(),
                      CREATE_NEW_CONSOLE);
    // Looking at its console makes this program a second one on it: only once the converter
    // has made its output, long after it asked whether the console is its own.
    ASSERT_TRUE(WaitFor([&] { return Exists(folder / "Tavu_to_Logger.adi"); }));
    std::wstring screen;
    ASSERT_TRUE(WaitFor([&] {
        screen = ScreenOf(converter.Id());
        return screen.find(kPrompt) != std::wstring::npos || converter.ExitedWithin(0);
    })) << "no prompt on the screen";
    EXPECT_NE(screen.find(kPrompt), std::wstring::npos) << "ended without asking for Enter";
    EXPECT_NE(screen.find(row.message), std::wstring::npos) << "the message is not shown";
    // Shown the prompt, it waits: given a while, it is still there.
    EXPECT_FALSE(converter.ExitedWithin(500)) << "ended without Enter";
    PressEnter(converter.Id());
    ASSERT_TRUE(converter.ExitedWithin(kPatience)) << "Enter did not end it";
    EXPECT_EQ(converter.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, DoubleClicked, testing::ValuesIn(kDoubleClickRows), RowName());

// An inheritable handle to a file in the folder, for a redirected standard handle.
HANDLE Redirected(const std::string& path, bool forWriting) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    return CreateFileA(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ,
                       &inheritable, forWriting ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

enum class Way { Cmd, BatchFile, RedirectedHandles };

struct OtherWayRow {
    const char* name;
    Way way;
};

void PrintTo(const OtherWayRow& row, std::ostream* out) {
    *out << row.name;
}

class StartedOtherwise : public testing::TestWithParam<OtherWayRow> {};

const OtherWayRow kOtherWayRows[] = {
    {"from cmd", Way::Cmd},
    {"from a batch file", Way::BatchFile},
    {"with redirected handles", Way::RedirectedHandles},
};

// In a console window of its own as after a double-click, but started by cmd or a batch file,
// or with its standard handles redirected: it converts and ends, never asking for Enter.
TEST_P(StartedOtherwise, NeverWaits) {
    TempDir folder;
    WriteBytes(folder / "tavu2.adi", kLog);
    WriteBytes(folder / "convert.bat", "@" + Quoted(g_converter) + "\r\n");
    std::string commandLine = "cmd.exe /c " + Quoted(g_converter);
    STARTUPINFOW startup{};
    if (GetParam().way == Way::BatchFile) {
        commandLine = "cmd.exe /c convert.bat";
    } else if (GetParam().way == Way::RedirectedHandles) {
        commandLine = Quoted(g_converter);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = Redirected(folder / "tavu2.adi", false);
        startup.hStdOutput = Redirected(folder / "out.txt", true);
        startup.hStdError = Redirected(folder / "err.txt", true);
    }
    {
        Started converter(WideFromAnsi(commandLine), folder.Path().string(), CREATE_NEW_CONSOLE,
                          startup);
        EXPECT_TRUE(converter.ExitedWithin(kPatience)) << "still waiting";
        EXPECT_EQ(converter.ExitCode(), 0u);
    }
    if (GetParam().way == Way::RedirectedHandles) {
        for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
            CloseHandle(handle);
        }
        EXPECT_EQ(ReadBytes(folder / "err.txt").find("Press Enter"), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(folder / "Tavu_to_Logger.adi"), kConverted);
}

INSTANTIATE_TEST_SUITE_P(Ways, StartedOtherwise, testing::ValuesIn(kOtherWayRows), RowName());

// The converter may belong to another build (the 32-bit release): without it, every test is
// skipped and says why.
class ConverterUnderTest : public testing::Environment {
  public:
    void SetUp() override {
        if (GetFileAttributesA(g_converter.c_str()) == INVALID_FILE_ATTRIBUTES) {
            GTEST_SKIP() << g_converter << " is not built";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string option = "--converter=";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind(option, 0) != 0) {
            std::fprintf(stderr, "usage: %s --converter=EXE [gtest flags]\n", argv[0]);
            return 64;
        }
        g_converter = WindowsPath(argument.substr(option.size()));
    }
    testing::AddGlobalTestEnvironment(new ConverterUnderTest);
    return RUN_ALL_TESTS();
}
