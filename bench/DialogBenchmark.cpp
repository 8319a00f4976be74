// bench/DialogBenchmark.cpp: halvrin_dialog_benchmark --app=HALVRIN_EXE --folder=DIR: times the
// dialog converting DIR\tavu2.adi, from the Start click to the completion message.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "testkit/AppDriver.h"

namespace {

// Divides the counter difference by the ticks per second; with a frequency of 10,000,000 and a
// difference of 25,000,000 ticks, this gives 2.5 seconds.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// Starts the dialog in `folder`, clicks Start and prints the seconds until the message box.
int TimeOneConversion(const std::string& folder) {
    AppDriver app(folder);
    HWND dialog = app.WaitForMainDialog();
    if (dialog == nullptr) {
        std::fprintf(stderr, "the dialog did not appear\n");
        return 1;
    }
    LARGE_INTEGER clicked;
    LARGE_INTEGER told;
    // The clock starts before the click is posted, so the time counts the click's delivery as well
    // as the conversion.
    QueryPerformanceCounter(&clicked);
    // Posting returns at once, so this thread is free to watch for the box while the dialog's own
    // thread runs the conversion.
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    HWND box = app.WaitForOwnedDialog();
    // Read before the null check, so the time ends where the wait ended, whether or not a box
    // appeared.
    QueryPerformanceCounter(&told);
    if (box == nullptr) {
        std::fprintf(stderr, "no message box\n");
        return 1;
    }
    std::wstring text = MessageBoxText(box);
    // Clicking OK closes the box; the dialog then ends itself, which lets the program exit and the
    // wait below return.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    app.WaitForExit();
    // rfind at position 0 tests for a prefix. The completion text begins with "Apllication
    // finished!", while each failure text begins with a file name, so only a completed run exits
    // 0.
    bool completed = text.rfind(L"Apllication finished!", 0) == 0;
    std::printf("%.3f\n", Seconds(clicked, told));
    return completed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("--app=", 0) == 0) {
            // substr(6) skips "--app=" and substr(9) skips "--folder="; a later repeat of either
            // replaces the earlier one, and any other argument is ignored.
            g_appPath = WindowsPath(argument.substr(6));
        } else if (argument.rfind("--folder=", 0) == 0) {
            folder = WindowsPath(argument.substr(9));
        }
    }
    if (g_appPath.empty() || folder.empty()) {
        std::fprintf(stderr, "usage: halvrin_dialog_benchmark --app=HALVRIN_EXE --folder=DIR\n");
        return 64;
    }
    // Any std::exception thrown while timing is printed, and the run exits 1.
    try {
        return TimeOneConversion(folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
