// platform/windows/CDialog.cpp: the modal loop's dialog procedure and the default OK and Cancel.
#include "platform/windows/CDialog.h"

#include <algorithm>

#include "platform/windows/CWinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOkCommand)
ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
END_MESSAGE_MAP()

namespace {

// Messages whose result the dialog procedure returns itself, rather than through
// DWLP_MSGRESULT (see the DialogProc documentation).
constexpr UINT kResultReturnedDirectly[] = {
    WM_INITDIALOG,  WM_QUERYDRAGICON,  WM_COMPAREITEM,       WM_VKEYTOITEM,
    WM_CHARTOITEM,  WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT,      WM_CTLCOLORLISTBOX,
    WM_CTLCOLORBTN, WM_CTLCOLORDLG,    WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC,
};

bool ReturnsResultDirectly(UINT message) {
    for (UINT direct : kResultReturnedDirectly) {
        if (message == direct) {
            return true;
        }
    }
    return false;
}

// Where a dialog goes when it did not place itself: over its owner while the owner is on
// screen, otherwise in the middle of the work area, and never off it.
RECT CentredRect(HWND window, HWND owner) {
    RECT dialog;
    ::GetWindowRect(window, &dialog);
    RECT area;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT centre = area;
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &centre);
    }
    LONG width = dialog.right - dialog.left;
    LONG height = dialog.bottom - dialog.top;
    LONG left = (centre.left + centre.right - width) / 2;
    LONG top = (centre.top + centre.bottom - height) / 2;
    left = left + width > area.right ? area.right - width : left;
    top = top + height > area.bottom ? area.bottom - height : top;
    left = left < area.left ? area.left : left;
    top = top < area.top ? area.top : top;
    return {left, top, left + width, top + height};
}

}  // namespace

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_dialog(dialog) {}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    control.m_hWnd = ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
    std::vector<CWnd*>& bound = exchange->m_dialog->m_boundControls;
    if (std::find(bound.begin(), bound.end(), &control) == bound.end()) {
        bound.push_back(&control);
    }
}

INT_PTR CDialog::DoModal() {
    // Without a parent of its own a dialog belongs to the main window, so it stays above it and
    // disables it while open.
    CWnd* mainWindow = AfxGetApp()->m_pMainWnd;
    CWnd* parent = m_parent != nullptr ? m_parent : (mainWindow != this ? mainWindow : nullptr);
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    // A Unicode dialog keeps the template's UTF-16 texts: through the ANSI call they would pass
    // the system's ANSI code page, and Russian would turn to question marks on other systems.
    INT_PTR result = ::DialogBoxParamW(AfxGetApp()->m_hInstance, MAKEINTRESOURCEW(m_templateId),
                                       owner, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_hWnd = nullptr;
    for (CWnd* control : m_boundControls) {
        control->m_hWnd = nullptr;
    }
    m_boundControls.clear();
    return result;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

// `this` arrives with WM_INITDIALOG and is kept in the window's DWLP_USER slot; the few
// messages before it (WM_SETFONT) are left to the system. No exception may leave: it cannot
// unwind through the system's frames that called us (out of memory is the one we could meet),
// so the dialog ends instead, as if aborted.
INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_INITDIALOG) {
            ::SetWindowLongPtrW(window, DWLP_USER, lParam);
            return reinterpret_cast<CDialog*>(lParam)->InitDialog(window);
        }
        auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
        return dialog != nullptr ? dialog->HandleMessage(message, wParam, lParam) : FALSE;
    } catch (...) {
        ::EndDialog(window, IDABORT);
        return TRUE;
    }
}

INT_PTR CDialog::InitDialog(HWND window) {
    m_hWnd = window;
    RECT before;
    ::GetWindowRect(window, &before);
    BOOL result = OnInitDialog();
    RECT after;
    ::GetWindowRect(window, &after);
    if (::EqualRect(&before, &after)) {
        CenterWindow();
    }
    return result;
}

void CDialog::CenterWindow() {
    RECT rect = CentredRect(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        return FALSE;
    }
    if (ReturnsResultDirectly(message)) {
        return static_cast<INT_PTR>(result);
    }
    ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}
