// tests/windows/InProcessDialogTest.cpp: the main dialog run inside this test program, for what
// Wine will not report to another process: the window's icons and its system menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/HalvrinDlg.h"
#include "platform/windows/CWinApp.h"

namespace {

// The dialog loads its icon through the application object, as in halvrin.exe.
CWinApp g_testApplication;

using Inspection = void (*)(HWND dialog);
Inspection g_inspection = nullptr;
CHalvrinDlg* g_dialog = nullptr;

void CALLBACK InspectThenCancel(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND dialog = g_dialog->GetSafeHwnd();
    g_inspection(dialog);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Runs the main dialog modally; once its loop is going, a timer runs `inspection` on it and
// cancels it. Returns what DoModal returned.
INT_PTR WithMainDialog(Inspection inspection) {
    g_inspection = inspection;
    SetTimer(nullptr, 0, 50, &InspectThenCancel);
    CHalvrinDlg dialog;
    g_dialog = &dialog;
    g_testApplication.m_pMainWnd = &dialog;
    INT_PTR result = dialog.DoModal();
    g_testApplication.m_pMainWnd = nullptr;
    g_dialog = nullptr;
    return result;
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

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    g_testApplication.m_hInstance = GetModuleHandleW(nullptr);
    return RUN_ALL_TESTS();
}
