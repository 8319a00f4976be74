// cli/Console.cpp: standard streams through the C library, and the Windows console in UTF-16.
#include "cli/Console.h"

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

}  // namespace console
