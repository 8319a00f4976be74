// platform/files/Utf16.h: file names between UTF-8, as our code keeps them, and UTF-16, as
// Windows takes them.
#pragma once

#include <string>
#include <string_view>

// A lone surrogate, which Windows allows in a name, is carried as the three bytes UTF-8 would
// give it (WTF-8), so every UTF-16 name comes back exactly: a name is never traded for a
// similar one. A byte that begins no valid sequence becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);
