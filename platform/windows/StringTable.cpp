// platform/windows/StringTable.cpp: string-table loading. The resource's UTF-16 text becomes
// Windows-1251, the code page of all our texts.
#include "platform/windows/StringTable.h"

#include "platform/windows/CWinApp.h"
#include "platform/windows/TextCodePage.h"

BOOL AfxLoadString(UINT id, CString& text) {
    // Asking for a zero-length buffer returns a read-only pointer to the resource's UTF-16 text.
    const wchar_t* resource = nullptr;
    int length =
        ::LoadStringW(AfxGetApp()->m_hInstance, id, reinterpret_cast<LPWSTR>(&resource), 0);
    text = CString(length > 0 ? TextFromWide(resource, length) : std::string());
    return length > 0 ? TRUE : FALSE;
}
