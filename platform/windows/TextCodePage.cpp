// platform/windows/TextCodePage.cpp: conversions between our Windows-1251 texts and UTF-16.
#include "platform/windows/TextCodePage.h"

#include <windows.h>

namespace {

constexpr UINT kTextCodePage = 1251;

}  // namespace

std::wstring WideFromText(const char* text) {
    // With -1 as the length the count includes the terminating null, so 1 means an empty text and
    // 0 a failed conversion; both give an empty string.
    int size = MultiByteToWideChar(kTextCodePage, 0, text, -1, nullptr, 0);
    if (size <= 1) {
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(kTextCodePage, 0, text, -1, wide.data(), size);
    // Drops the null the call wrote into the last place, since std::wstring keeps its own.
    wide.pop_back();
    return wide;
}

std::string TextFromWide(const wchar_t* wide, int length) {
    // With an explicit length no null is counted or written, and a failure (size 0) gives an empty
    // string.
    int size = WideCharToMultiByte(kTextCodePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(kTextCodePage, 0, wide, length, text.data(), size, nullptr, nullptr);
    return text;
}
