// testkit/AppDriver.cpp: starting halvrin.exe and finding its windows.
#include "testkit/AppDriver.h"

#include <stdexcept>
#include <vector>

std::string g_appPath;

namespace {

// What MatchWindow compares each window against; `found` stays nullptr until a window passes every
// test.
struct Search {
    DWORD processId;
    HWND owner;
    std::wstring title;
    HWND found;
};

// EnumWindows visits top-level windows: TRUE goes on to the next, FALSE stops at the first match.
// "#32770" is the system dialog class, used by both message boxes and template dialogs, so the
// owner check is what tells the main dialog (no owner) from the boxes it owns.
BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !IsWindowVisible(window) ||
        ClassName(window) != L"#32770" || GetWindow(window, GW_OWNER) != search->owner) {
        return TRUE;
    }
    // An empty title matches any title.
    if (!search->title.empty() && WindowText(window) != search->title) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

HWND FindDialog(DWORD processId, HWND owner, const std::wstring& title) {
    Search search{processId, owner, title, nullptr};
    EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// A relative "a/b" gets no drive and becomes "a\b".
std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
    }
    for (char& ch : path) {
        ch = ch == '/' ? '\\' : ch;
    }
    return path;
}

std::wstring WindowText(HWND window) {
    // WM_GETTEXT is carried across processes, so controls of the program answer with their text.
    wchar_t text[512] = L"";
    DWORD_PTR length = 0;
    // The timeout keeps a hung program from hanging the test; on timeout or failure `length` stays
    // 0 and the text is empty. The 512 places include the null, so at most 511 characters come
    // back.
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                        kPatience, &length);
    return std::wstring(text, length);
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = L"";
    int length = GetClassNameW(window, name, 256);
    return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

std::wstring MessageBoxText(HWND box) {
    return WindowText(GetDlgItem(box, 0xFFFF));
}

std::wstring WideFromAnsi(const std::string& text) {
    int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    // On failure `size` is 0; the buffer still gets one place so pop_back has something to remove,
    // leaving an empty string.
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
    wide.pop_back();
    return wide;
}

AppDriver::AppDriver(const std::string& folder) : AppDriver(folder, WideFromAnsi(g_appPath)) {}

namespace {

// Wine now and then fails to start a process with ERROR_INTERNAL_ERROR while its server is busy
// with the previous test's processes; a second attempt a moment later starts it. Any other error
// (a missing program, a bad folder) is the test's answer at once.
constexpr int kStartAttempts = 3;

bool StartProcess(const std::wstring& program, const std::wstring& folder,
                  PROCESS_INFORMATION& process) {
    // With kStartAttempts at 3, two ERROR_INTERNAL_ERROR failures and then a success return true;
    // three such failures return false after two 200 ms pauses.
    for (int attempt = 1;; ++attempt) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // The program is quoted so a path with spaces stays one argument. CreateProcessW may write
        // into the command line, so it gets a writable local buffer.
        std::wstring commandLine = L"\"" + program + L"\"";
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           folder.c_str(), &startup, &process)) {
            return true;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
            return false;
        }
        Sleep(200);
    }
}

}  // namespace

AppDriver::AppDriver(const std::string& folder, const std::wstring& program) {
    if (!StartProcess(program, WideFromAnsi(folder), m_process)) {
        // Read before the conversions below, which could change the last error.
        DWORD error = GetLastError();
        // UTF-8 needs at most three bytes per UTF-16 unit, so this buffer is large enough; it is
        // then cut to the bytes written.
        std::string name(program.size() * 3 + 1, '\0');
        name.resize(static_cast<std::size_t>(
            WideCharToMultiByte(CP_UTF8, 0, program.c_str(), static_cast<int>(program.size()),
                                name.data(), static_cast<int>(name.size()), nullptr, nullptr)));
        throw std::runtime_error("cannot start " + name + " in " + folder + ": error " +
                                 std::to_string(error));
    }
}

AppDriver::~AppDriver() {
    if (m_process.hProcess == nullptr) {
        return;
    }
    if (!HasExited()) {
        // Exit code 99 marks a program the test left running; both handles from CreateProcessW are
        // closed either way.
        TerminateProcess(m_process.hProcess, 99);
        WaitForSingleObject(m_process.hProcess, kPatience);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

bool AppDriver::HasExited() const {
    // A zero timeout only polls, so this never waits.
    return m_process.hProcess == nullptr ||
           WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0;
}

void AppDriver::Kill() {
    TerminateProcess(m_process.hProcess, 1);
    WaitForSingleObject(m_process.hProcess, kPatience);
}

std::string AppDriver::State() const {
    DWORD code = 0;
    // GetExitCodeProcess reports STILL_ACTIVE for a running process, so HasExited is asked first.
    if (!HasExited() || !GetExitCodeProcess(m_process.hProcess, &code)) {
        return "the program is running";
    }
    return "the program ended with exit code " + std::to_string(code);
}

HWND AppDriver::WaitForMainDialog() {
    // Stops as soon as the program has exited, so a program that dies at start returns nullptr at
    // once instead of after kPatience. The handle is kept in m_mainDialog for WaitForOwnedDialog.
    WaitFor([&] {
        m_mainDialog = FindDialog(m_process.dwProcessId, nullptr, L"");
        return m_mainDialog != nullptr || HasExited();
    });
    // The modal loop shows its dialog again the first time its queue runs empty: wait for that,
    // or it would undo whatever the test does first (a minimise, say).
    WaitForInputIdle(m_process.hProcess, kPatience);
    return m_mainDialog;
}

HWND AppDriver::WaitForOwnedDialog(const std::wstring& title) {
    HWND found = nullptr;
    WaitFor([&] {
        // Relies on WaitForMainDialog having run; until then m_mainDialog is nullptr and this
        // matches unowned dialogs instead.
        found = FindDialog(m_process.dwProcessId, m_mainDialog, title);
        return found != nullptr || HasExited();
    });
    return found;
}

bool AppDriver::WaitUntilClosed(HWND window) {
    // A window only hidden counts as closed; false when it is still visible after kPatience.
    return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); });
}

int AppDriver::WaitForExit() {
    if (m_process.hProcess == nullptr) {
        return -1;
    }
    // A program still running after kPatience is ended with code 99 and reported as -1.
    if (WaitForSingleObject(m_process.hProcess, kPatience) != WAIT_OBJECT_0) {
        TerminateProcess(m_process.hProcess, 99);
        WaitForSingleObject(m_process.hProcess, kPatience);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return static_cast<int>(code);
}
