// platform/windows/StringTable.h: texts from the program's string table.
#pragma once

#include <windows.h>

#include "platform/files/CString.h"

// Loads string `id` of the running module into `text`, as Windows-1251 like all our texts;
// FALSE, and `text` empty, when there is no such string.
BOOL AfxLoadString(UINT id, CString& text);
