// tests/windows/InProcessDialogTest.cpp: the main dialog run inside this test program, for what
// Wine will not report to another process: the window's icons, its system menu, its painting;
// and the dialog layer's own promises about bound controls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/AboutDlg.h"
#include "app/HalvrinDlg.h"
#include "platform/files/CStdioFile.h"
#include "platform/windows/CDialog.h"
#include "platform/windows/CProgressCtrl.h"
#include "platform/windows/CWinApp.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

// While set, allocations of a size in [g_failFrom, g_failBelow) fail: memory running out at one
// chosen step of a run.
std::size_t g_failFrom = 0;
std::size_t g_failBelow = 0;

void* operator new(std::size_t size) {
    if (size >= g_failFrom && size < g_failBelow) {
        throw std::bad_alloc();
    }
    if (void* memory = HeapAlloc(GetProcessHeap(), 0, size > 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    if (memory != nullptr) {
        HeapFree(GetProcessHeap(), 0, memory);
    }
}
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace {

// The dialog loads its icon through the application object, as in halvrin.exe.
CWinApp g_testApplication;

using Inspection = void (*)(HWND dialog);
Inspection g_inspection = nullptr;
CDialog* g_dialog = nullptr;

void CALLBACK InspectThenCancel(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND dialog = g_dialog->GetSafeHwnd();
    g_inspection(dialog);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Runs `dialog` modally as the main window; once its loop is going, a timer runs `inspection`
// on it and cancels it. Returns what DoModal returned.
INT_PTR WithDialog(CDialog& dialog, Inspection inspection) {
    g_inspection = inspection;
    SetTimer(nullptr, 0, 50, &InspectThenCancel);
    g_dialog = &dialog;
    g_testApplication.m_pMainWnd = &dialog;
    INT_PTR result = dialog.DoModal();
    if (result == -1) {
        ADD_FAILURE() << "the dialog could not be created: error " << GetLastError();
    }
    g_testApplication.m_pMainWnd = nullptr;
    g_dialog = nullptr;
    return result;
}

INT_PTR WithMainDialog(Inspection inspection) {
    CHalvrinDlg dialog;
    return WithDialog(dialog, inspection);
}

HICON ApplicationIcon() {
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128));
}

TEST(MainDialogInside, UsesTheApplicationIconEverywhere) {
    ASSERT_NE(ApplicationIcon(), nullptr);
    INT_PTR result = WithMainDialog([](HWND dialog) {
        auto icon = reinterpret_cast<LRESULT>(ApplicationIcon());
        EXPECT_EQ(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0), icon);
        EXPECT_EQ(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0), icon);
        EXPECT_EQ(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0), icon);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Messages the dialog sends itself while painting, caught by subclassing its window.
WNDPROC g_dialogProc = nullptr;
std::vector<std::pair<UINT, WPARAM>> g_iconErasures;

LRESULT CALLBACK RecordIconErasures(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ICONERASEBKGND) {
        g_iconErasures.emplace_back(message, wParam);
    }
    return CallWindowProcW(g_dialogProc, window, message, wParam, lParam);
}

// Minimised, the dialog paints its icon itself, on a background it asks to have erased through
// the paint's device context; shown normally it leaves painting to the system.
TEST(MainDialogInside, PaintsItsIconOnlyWhenMinimised) {
    INT_PTR result = WithMainDialog([](HWND dialog) {
        g_dialogProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordIconErasures)));
        g_iconErasures.clear();
        SendMessageW(dialog, WM_PAINT, 0, 0);
        EXPECT_TRUE(g_iconErasures.empty()) << "painted as if minimised";

        ShowWindow(dialog, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(dialog));
        SendMessageW(dialog, WM_PAINT, 0, 0);
        ASSERT_EQ(g_iconErasures.size(), 1u) << "no icon background erased when minimised";
        EXPECT_NE(g_iconErasures[0].second, 0u) << "erased without the paint's device context";

        ShowWindow(dialog, SW_RESTORE);
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST(MainDialogInside, EndsTheSystemMenuWithTheAboutEntry) {
    INT_PTR result = WithMainDialog([](HWND dialog) {
        HMENU menu = GetSystemMenu(dialog, FALSE);
        ASSERT_NE(menu, nullptr);
        int count = GetMenuItemCount(menu);
        ASSERT_GE(count, 2);
        EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR,
                  static_cast<UINT>(MF_SEPARATOR));
        EXPECT_EQ(GetMenuItemID(menu, count - 1), 0x0010u);
        wchar_t text[64] = L"";
        GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(text), L"&О проекте Halvrin...");
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Every control lies inside its dialog, and its text fits it in the control's own font: at the
// screen's scale, whatever it is (the tests run this at 96, 144 and 192 dpi), nothing is cut.
void ExpectNothingClipped(HWND dialog) {
    RECT client;
    GetClientRect(dialog, &client);
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        int id = GetDlgCtrlID(control);
        EXPECT_TRUE(rect.left >= client.left && rect.top >= client.top &&
                    rect.right <= client.right && rect.bottom <= client.bottom)
            << "control " << id << " reaches outside the dialog";
        wchar_t text[256] = L"";
        int length = GetWindowTextW(control, text, 256);
        if (length == 0 || (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            continue;
        }
        HDC dc = GetDC(control);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        RECT needed{0, 0, 0, 0};
        DrawTextW(dc, text, length, &needed, DT_CALCRECT | DT_SINGLELINE);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        RECT inside;
        GetClientRect(control, &inside);
        EXPECT_LE(needed.right, inside.right) << "the text of control " << id << " is cut";
        EXPECT_LE(needed.bottom, inside.bottom) << "the text of control " << id << " is cut";
    }
}

TEST(DialogsAtThisScale, CutNothing) {
    WithMainDialog(&ExpectNothingClipped);
    CAboutDlg about;
    WithDialog(about, &ExpectNothingClipped);
}

// A dialog of the layer's own, with the main dialog's template and its bar bound.
class BindingDialog : public CDialog {
  public:
    BindingDialog() : CDialog(IDD_HALVRIN_DIALOG) {}
    CProgressCtrl m_bar;

  protected:
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Control(exchange, IDC_PROGRESS, m_bar);
    }
};

BindingDialog* g_bindingDialog = nullptr;

// A dialog object shown twice gets new windows the second time: its bound controls must follow,
// not keep the first window's dead handles.
TEST(DialogLayer, BindsItsControlsAfreshEachTimeItIsShown) {
    BindingDialog dialog;
    g_bindingDialog = &dialog;
    for (int shown = 1; shown <= 2; ++shown) {
        INT_PTR result = WithDialog(dialog, [](HWND window) {
            HWND bar = GetDlgItem(window, IDC_PROGRESS);
            EXPECT_NE(bar, nullptr);
            EXPECT_EQ(g_bindingDialog->m_bar.m_hWnd, bar);
        });
        EXPECT_EQ(result, IDCANCEL) << "shown " << shown;
        EXPECT_EQ(dialog.m_bar.m_hWnd, nullptr) << "a closed dialog's control is no window";
    }
    g_bindingDialog = nullptr;
}

// ---------------------------------------------------------------- memory running out in a run

std::wstring g_resultShown;

// Presses Start with allocations failing, then, once a message box shows, reads and confirms it.
void CALLBACK StartThenReadTheResult(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = g_dialog->GetSafeHwnd();
    static bool started = false;
    if (!started) {
        started = true;
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        return;
    }
    HWND box = GetLastActivePopup(dialog);
    if (box == dialog || box == nullptr) {
        return;
    }
    g_failFrom = g_failBelow = 0;
    KillTimer(nullptr, timer);
    started = false;
    wchar_t text[256] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    g_resultShown = text;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

struct MemoryCase {
    const char* name;
    std::size_t failFrom;
    std::size_t failBelow;
    const wchar_t* message;
};
void PrintTo(const MemoryCase& row, std::ostream* out) {
    *out << row.name;
}

// The input's buffer (a read's worth and room for an unfinished line) is the run's one
// allocation of a read's size or more; the output's buffer, 256 KiB, is smaller than a read.
constexpr std::size_t kRead = CStdioFile::kDefaultChunkSize;
static_assert(kRead > (256u << 10), "the rows tell the two buffers apart by their sizes");

const MemoryCase kMemoryCases[] = {
    {"opening the input", kRead, SIZE_MAX, L"tavu2.adi could not be read. Apllication finished!"},
    {"creating the output", 128u << 10, kRead,
     L"Tavu_to_Logger.adi could not be written. Apllication finished!"},
};

class MemoryRunningOut : public testing::TestWithParam<MemoryCase> {};

// The run's failure is told in the dialog's own words, and nothing is left half made.
TEST_P(MemoryRunningOut, IsToldAsTheFileThatFailed) {
    TempDir dir;
    const std::string log =
        "<EOH>\r\n<STATION_CALLSIGN:5>OH1AA <TIME_ON:4>1200 <TIME_OFF:4>1300\r\n";
    WriteBytes(dir / "tavu2.adi", log);
    WriteBytes(dir / "Tavu_to_Logger.adi", "previous");
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());

    CHalvrinDlg dialog;
    g_dialog = &dialog;
    g_testApplication.m_pMainWnd = &dialog;
    g_resultShown.clear();
    g_failFrom = GetParam().failFrom;
    g_failBelow = GetParam().failBelow;
    SetTimer(nullptr, 0, 50, &StartThenReadTheResult);
    INT_PTR result = dialog.DoModal();
    g_failFrom = g_failBelow = 0;
    g_testApplication.m_pMainWnd = nullptr;
    g_dialog = nullptr;
    std::filesystem::current_path(before);

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(g_resultShown, GetParam().message);
    EXPECT_EQ(ReadBytes(dir / "tavu2.adi"), log);
    EXPECT_EQ(ReadBytes(dir / "Tavu_to_Logger.adi"), "previous");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Steps, MemoryRunningOut, testing::ValuesIn(kMemoryCases), RowName());

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    g_testApplication.m_hInstance = GetModuleHandleW(nullptr);
    return RUN_ALL_TESTS();
}
