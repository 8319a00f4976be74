// testkit/AppDriver.h: runs halvrin.exe in a folder of its own and works its windows from
// outside, through window messages, as a person at the keyboard and mouse would.
#pragma once

#include <windows.h>

#include <string>

// Where halvrin.exe is; set from the command line.
extern std::string g_appPath;

// A path as Windows programs under Wine see it: /work/x becomes Z:\work\x.
std::string WindowsPath(std::string path);

// Milliseconds any one wait may take before the test fails instead of hanging.
constexpr DWORD kPatience = 30000;

std::wstring WindowText(HWND window);
// A path or text from the command line (the ANSI code page) in UTF-16.
std::wstring WideFromAnsi(const std::string& text);
std::wstring ClassName(HWND window);

class AppDriver {
  public:
    // Starts halvrin.exe with `folder` as its current directory; throws std::runtime_error,
    // naming the program and the system's error, when it cannot be started.
    explicit AppDriver(const std::string& folder);
    // The same with another copy of the program, named in UTF-16.
    AppDriver(const std::string& folder, const std::wstring& program);
    // Ends the program if a test left it running, so nothing outlives the test.
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    // The main dialog, once it is shown and waiting for input; nullptr if it never is.
    HWND WaitForMainDialog();
    // A dialog of the program owned by the main dialog (a message box or the About box) whose
    // title is `title`, or any title when empty; nullptr if none appears.
    HWND WaitForOwnedDialog(const std::wstring& title = L"");
    // Waits until `window` is gone.
    bool WaitUntilClosed(HWND window);
    // The exit code, or -1 if the program had to be stopped after kPatience.
    int WaitForExit();
    bool HasExited() const;
    // Ends the program at once, as the task manager's "End task" does when a program does not
    // answer; waits until it is gone.
    void Kill();
    // "running", or how the program ended: for failure messages.
    std::string State() const;

    DWORD ProcessId() const { return m_process.dwProcessId; }
    DWORD ThreadId() const { return m_process.dwThreadId; }
    HWND MainDialog() const { return m_mainDialog; }

  private:
    PROCESS_INFORMATION m_process{};
    HWND m_mainDialog = nullptr;
};

// The text of a message box (its static control 0xFFFF).
std::wstring MessageBoxText(HWND box);
// Waits until `predicate` is true, checking every few milliseconds, for at most kPatience.
template <class Predicate>
bool WaitFor(Predicate predicate) {
    for (DWORD waited = 0; waited < kPatience; waited += 10) {
        if (predicate()) {
            return true;
        }
        Sleep(10);
    }
    return predicate();
}
