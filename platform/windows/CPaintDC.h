// platform/windows/CPaintDC.h: the device context of one WM_PAINT, from BeginPaint to EndPaint.
#pragma once

#include <windows.h>

#include "platform/windows/CWnd.h"

// Holds one WM_PAINT's painting: BeginPaint in the constructor, EndPaint in the destructor, so
// create it on the stack of the handler. Copying is deleted so each BeginPaint is matched by
// exactly one EndPaint.
class CPaintDC {
  public:
    // `window` must be non-null, since its handle is read here.
    explicit CPaintDC(CWnd* window) : m_window(window->m_hWnd) {
        m_hDC = ::BeginPaint(m_window, &m_ps);
    }
    ~CPaintDC() { ::EndPaint(m_window, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

    HDC m_hDC = nullptr;

  private:
    HWND m_window;
    PAINTSTRUCT m_ps{};
};
