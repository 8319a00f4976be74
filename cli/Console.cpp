// cli/Console.cpp: standard streams through the C library, and the Windows console in UTF-16.
#include "cli/Console.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "platform/files/Utf16.h"
#endif

namespace console {

namespace {

std::FILE* FileOf(Stream stream) {
    return stream == Stream::Output ? stdout : stderr;
}

#ifdef _WIN32
// The console behind the stream, or nullptr when it is redirected.
HANDLE ConsoleOf(Stream stream) {
    HANDLE handle = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Wine started from a Unix terminal gives the program a console of its own that no window shows:
// the terminal stays open when the program ends.
bool IsWineOnAUnixTerminal() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) {
        return false;
    }
    HWND window = GetConsoleWindow();
    return window == nullptr || !IsWindowVisible(window);
}
#endif

}  // namespace

void Write(Stream stream, std::string_view text) {
    std::FILE* file = FileOf(stream);
#ifdef _WIN32
    if (HANDLE console = ConsoleOf(stream)) {
        std::fflush(file);
        std::u16string wide = Utf16FromUtf8(text);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), file);
}

bool Finish(Stream stream) {
    std::FILE* file = FileOf(stream);
    return std::fflush(file) == 0 && !std::ferror(file);
}

#ifdef _WIN32

bool OwnsItsWindow() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) && !IsWineOnAUnixTerminal();
}

void WaitForEnter() {
    Write(Stream::Error, "Press Enter to close this window.");
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys pressed while the conversion ran are not taken for the answer.
    FlushConsoleInputBuffer(input);
    // The console hands over what was typed once Enter is pressed, ending in CR LF; a long line
    // comes in pieces.
    wchar_t typed[64];
    DWORD count = 0;
    while (ReadConsoleW(input, typed, 64, &count, nullptr) && count > 0 &&
           std::find(typed, typed + count, L'\n') == typed + count) {
    }
}

#else

bool OwnsItsWindow() {
    return false;
}

void WaitForEnter() {}

#endif

}  // namespace console
