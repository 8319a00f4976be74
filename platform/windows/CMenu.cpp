// platform/windows/CMenu.cpp: appending our texts to a menu.
#include "platform/windows/CMenu.h"

#include "platform/windows/TextCodePage.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    if (text == nullptr) {
        return ::AppendMenuW(m_hMenu, flags, id, nullptr);
    }
    return ::AppendMenuW(m_hMenu, flags, id, WideFromText(text).c_str());
}
