// cli/Interruption.cpp: the handlers do only what is safe in a signal handler: remove the
// temporary output, write prepared text, and end the process as stopped.
#include "cli/Interruption.h"

#include <csignal>
#include <cstring>

#include "platform/files/TemporaryOutput.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/files/Utf16.h"
#else
#include <unistd.h>
#endif

namespace interruption {

namespace {

constexpr std::size_t kLongestText = 8192;
char g_beforeInPlace[kLongestText] = "\n";
char g_inPlace[kLongestText] = "\n";
volatile std::sig_atomic_t g_progressLineOpen = 0;
#ifndef _WIN32
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

void Prepare(char (&outcome)[kLongestText], const std::string& text) {
    std::size_t length = text.size() < kLongestText - 2 ? text.size() : 0;
    std::memcpy(outcome, text.data(), length);
    outcome[length] = '\n';
    outcome[length + 1] = '\0';
}

// Removes the temporary output, if any, and gives the rest of the line that says so.
const char* Outcome() {
    return temporaryoutput::RemoveNow() == temporaryoutput::Found::OutputInPlace ? g_inPlace
                                                                                 : g_beforeInPlace;
}

#ifdef _WIN32

constexpr DWORD kStoppedByConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT, as Windows reports it

// Text to standard error: UTF-16 to a console, so names read right; UTF-8 bytes elsewhere.
void WriteToStandardError(const char* text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(error, &mode)) {
        std::u16string wide = Utf16FromUtf8(text);
        WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(error, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    }
}

// Runs on a thread of its own while the conversion goes on; the process ends here.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const char* what = event == CTRL_C_EVENT       ? "Ctrl-C"
                       : event == CTRL_BREAK_EVENT ? "Ctrl-Break"
                       : event == CTRL_CLOSE_EVENT ? "the console closing"
                                                   : nullptr;
    if (what == nullptr) {
        return FALSE;
    }
    const char* outcome = Outcome();
    if (g_progressLineOpen) {
        WriteToStandardError("\n");
    }
    WriteToStandardError("halvrin-convert: stopped by ");
    WriteToStandardError(what);
    WriteToStandardError(outcome);
    ExitProcess(kStoppedByConsole);
}

#else

void Write(const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}

// Ends as killed by `signal`, so a shell sees 128 + its number and a calling script stops too.
void OnStopSignal(int signal) {
    const char* outcome = Outcome();
    if (g_progressLineOpen) {
        Write("\n");
    }
    Write("halvrin-convert: stopped by ");
    Write(SignalName(signal));
    Write(outcome);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void HandleUnlessIgnored(int signal) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    // One stop at a time: a second waits while the first is handled.
    sigemptyset(&action.sa_mask);
    for (int stop : kStopSignals) {
        sigaddset(&action.sa_mask, stop);
    }
    sigaction(signal, &action, nullptr);
}

#endif

}  // namespace

void Install() {
#ifdef _WIN32
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
#else
    for (int signal : kStopSignals) {
        HandleUnlessIgnored(signal);
    }
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void Remove() {
#ifdef _WIN32
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
#else
    for (int signal : kStopSignals) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == &OnStopSignal) {
            std::signal(signal, SIG_DFL);
        }
    }
#endif
}

void SetOutcomes(const std::string& beforeInPlace, const std::string& inPlace) {
    Prepare(g_beforeInPlace, beforeInPlace);
    Prepare(g_inPlace, inPlace);
}

void EndStopsBeforeExit() {
    temporaryoutput::HoldStopsForGood();
}

void SetProgressLineOpen(bool open) {
    g_progressLineOpen = open ? 1 : 0;
}

}  // namespace interruption
