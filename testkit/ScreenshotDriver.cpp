// testkit/ScreenshotDriver.cpp:
//   halvrin-screenshots --app=HALVRIN_EXE --folder=DIR --out=DIR SCENE...
// Photographs halvrin.exe for its documentation. Each SCENE is brought about as a user would
// bring it about, in the program started in DIR, and the screen around its windows is saved as
// OUT/SCENE.bmp:
//   main-dialog  the main dialog as it opens
//   about-box    the About box, opened with the system menu's command
//   completed    the message after Start, over the main dialog (DIR must hold tavu2.adi)
// The frames are Wine's own, so the session needs a virtual desktop (testkit/wine/wine-run).

// A tool for the documentation, never shipped: it may ask for what Windows XP lacks, such as
// the screen's real scale (SetProcessDPIAware, from Vista on).
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "res/resource.h"
#include "testkit/AppDriver.h"

namespace {

// Desktop left around the windows, so the pale outer edge of the frame stands out on a white
// page; at 96 dpi, and as much more as the screen is scaled.
constexpr int kMarginAt96Dpi = 12;
// How long the picture must stay the same before it counts as painted.
constexpr DWORD kSettleMs = 300;
// How long one move of the activation may take, and how often it is tried.
constexpr DWORD kActivationMs = 2000;
constexpr int kActivationAttempts = 5;

struct Options {
    std::string folder;
    std::string outFolder;
    std::vector<std::string> scenes;
};

// Bottom-up 24-bit rows, each padded to four bytes: a BMP file's own layout.
struct Picture {
    LONG width = 0;
    LONG height = 0;
    std::vector<unsigned char> rows;

    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && rows == other.rows;
    }
};

DWORD RowBytes(LONG width) {
    return (static_cast<DWORD>(width) * 3 + 3) & ~DWORD{3};
}

BITMAPINFOHEADER PictureHeader(const Picture& picture) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biHeight = picture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = RowBytes(picture.width) * static_cast<DWORD>(picture.height);
    return header;
}

// What the screen shows in `area`, as the user sees it: windows on top hide those beneath.
Picture CaptureScreen(const RECT& area) {
    Picture picture;
    picture.width = area.right - area.left;
    picture.height = area.bottom - area.top;
    BITMAPINFO info{};
    info.bmiHeader = PictureHeader(picture);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        throw std::runtime_error("cannot make a bitmap for the screenshot");
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BOOL copied = BitBlt(memory, 0, 0, picture.width, picture.height, screen, area.left, area.top,
                         SRCCOPY | CAPTUREBLT);
    GdiFlush();
    const auto* first = static_cast<const unsigned char*>(bits);
    picture.rows.assign(first, first + info.bmiHeader.biSizeImage);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied) {
        throw std::runtime_error("cannot copy from the screen");
    }
    return picture;
}

// Wine paints a window into memory and hands it to the display a little later: wait until the
// windows have handled what was sent to them and the picture has stopped changing.
Picture SettledPicture(const std::vector<HWND>& windows, const RECT& area) {
    for (HWND window : windows) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, kPatience, &ignored);
    }
    Picture last = CaptureScreen(area);
    for (DWORD waited = 0; waited < kPatience; waited += kSettleMs) {
        Sleep(kSettleMs);
        Picture now = CaptureScreen(area);
        if (now == last) {
            return now;
        }
        last = now;
    }
    throw std::runtime_error("the windows never stopped changing");
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The windows' rectangles together, with a margin of desktop around them.
RECT AreaAround(const std::vector<HWND>& windows) {
    RECT area{};
    for (HWND window : windows) {
        RECT rect;
        GetWindowRect(window, &rect);
        UnionRect(&area, &area, &rect);
    }
    int margin = MulDiv(kMarginAt96Dpi, ScreenDpi(), 96);
    InflateRect(&area, margin, margin);
    return area;
}

void SaveBmp(const Picture& picture, const std::string& path) {
    BITMAPINFOHEADER header = PictureHeader(picture);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(picture.rows.data()),
              static_cast<std::streamsize>(picture.rows.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The window that has the keyboard among those of `window`'s thread, whether or not that
// thread has the user's attention.
HWND ActiveWindowOfThread(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndActive;
}

bool IsActive(HWND window) {
    return GetForegroundWindow() == window && ActiveWindowOfThread(window) == window;
}

// `predicate` within `milliseconds`, checked every few.
template <class Predicate>
bool WaitUpTo(DWORD milliseconds, Predicate predicate) {
    for (DWORD waited = 0; waited < milliseconds; waited += 10) {
        if (predicate()) {
            return true;
        }
        Sleep(10);
    }
    return predicate();
}

// Under Wine, a program started by another one may get the keyboard for its first window without
// that window's caption drawn active; the user, having just started it or clicked in it, sees it
// active. Moving the activation away to the desktop and back, as a click there and on the window
// would, draws it so. The window's thread must have seen it go before it comes back, or Wine
// takes the return for no change and draws nothing.
bool MoveActivationAwayAndBack(HWND window) {
    SetForegroundWindow(GetDesktopWindow());
    if (!WaitUpTo(kActivationMs, [&] { return ActiveWindowOfThread(window) != window; })) {
        return false;
    }
    SetForegroundWindow(window);
    return WaitUpTo(kActivationMs, [&] { return IsActive(window); });
}

// A dialog just shown activates itself once more when its modal loop first runs idle, and may
// so take the activation straight back from the desktop: then it is tried again.
void Activate(HWND window) {
    for (int attempt = 0; attempt < kActivationAttempts; ++attempt) {
        if (MoveActivationAwayAndBack(window)) {
            return;
        }
    }
    throw std::runtime_error("the window to photograph never became active");
}

// `windows` from the bottom one up; the top one is the active one.
void Photograph(const std::vector<HWND>& windows, const std::string& path) {
    Activate(windows.back());
    RECT area = AreaAround(windows);
    SaveBmp(SettledPicture(windows, area), path);
}

void Click(HWND dialog, int id) {
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

HWND Require(HWND window, const char* what, const AppDriver& app) {
    if (window == nullptr) {
        throw std::runtime_error(std::string("no ") + what + " appeared; " + app.State());
    }
    return window;
}

// Leaves the program as Cancel does, so no scene outlives its picture.
void CloseMainDialog(AppDriver& app) {
    Click(app.MainDialog(), IDCANCEL);
    if (app.WaitForExit() != 0) {
        throw std::runtime_error("halvrin.exe did not end cleanly after Cancel");
    }
}

void PhotographMainDialog(const std::string& folder, const std::string& path) {
    AppDriver app(folder);
    HWND dialog = Require(app.WaitForMainDialog(), "main dialog", app);
    Photograph({dialog}, path);
    CloseMainDialog(app);
}

void PhotographAboutBox(const std::string& folder, const std::string& path) {
    AppDriver app(folder);
    HWND dialog = Require(app.WaitForMainDialog(), "main dialog", app);
    // What choosing the item in the system menu sends.
    PostMessageW(dialog, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = Require(app.WaitForOwnedDialog(), "About box", app);
    Photograph({about}, path);
    Click(about, IDOK);
    if (!app.WaitUntilClosed(about)) {
        throw std::runtime_error("the About box did not close");
    }
    CloseMainDialog(app);
}

void PhotographCompletion(const std::string& folder, const std::string& path) {
    AppDriver app(folder);
    HWND dialog = Require(app.WaitForMainDialog(), "main dialog", app);
    Click(dialog, IDOK);
    HWND message = Require(app.WaitForOwnedDialog(), "message box", app);
    // Any other message would be one of failure, not the one the user guide shows.
    std::string output = folder + "\\Tavu_to_Logger.adi";
    if (GetFileAttributesA(output.c_str()) == INVALID_FILE_ATTRIBUTES) {
        throw std::runtime_error("Start did not write " + output);
    }
    Photograph({dialog, message}, path);
    Click(message, IDOK);
    if (app.WaitForExit() != 0) {
        throw std::runtime_error("halvrin.exe did not end cleanly after the message");
    }
}

void PhotographScene(const std::string& scene, const Options& options) {
    std::string path = options.outFolder + "\\" + scene + ".bmp";
    if (scene == "main-dialog") {
        PhotographMainDialog(options.folder, path);
    } else if (scene == "about-box") {
        PhotographAboutBox(options.folder, path);
    } else if (scene == "completed") {
        PhotographCompletion(options.folder, path);
    } else {
        throw std::runtime_error("unknown scene " + scene);
    }
}

bool TakeOption(const std::string& argument, const std::string& name, std::string& value) {
    if (argument.rfind(name, 0) != 0) {
        return false;
    }
    value = WindowsPath(argument.substr(name.size()));
    return true;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!TakeOption(argument, "--app=", g_appPath) &&
            !TakeOption(argument, "--folder=", options.folder) &&
            !TakeOption(argument, "--out=", options.outFolder)) {
            options.scenes.push_back(argument);
        }
    }
    if (g_appPath.empty() || options.folder.empty() || options.outFolder.empty() ||
        options.scenes.empty()) {
        throw std::runtime_error(
            "usage: halvrin-screenshots --app=HALVRIN_EXE --folder=DIR --out=DIR SCENE...");
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // Window rectangles and the screen in real pixels, whatever the session's scale.
    SetProcessDPIAware();
    try {
        Options options = ParseOptions(argc, argv);
        for (const std::string& scene : options.scenes) {
            PhotographScene(scene, options);
            std::printf("photographed %s\n", scene.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvrin-screenshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
