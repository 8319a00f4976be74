// cli/Console.h: halvrin-convert's own text on standard output and standard error.
#pragma once

#include <string_view>

namespace console {

enum class Stream { Output, Error };

// Writes UTF-8 text: on Windows to a console as UTF-16, so every name reads as typed; elsewhere,
// and when redirected, the bytes as they are.
void Write(Stream stream, std::string_view text);
// Writes everything still buffered; false when anything written to the stream was lost (a full
// disk, a closed pipe).
bool Finish(Stream stream);

// Whether the program has a console window to itself, as when it was started by a double-click:
// that window closes when the program ends, and its last message with it. Not so when it was
// started from cmd, a batch file or another console program, which share their console with it,
// nor with standard input redirected; never outside Windows.
bool OwnsItsWindow();
// Asks on standard error for Enter, and waits for it.
void WaitForEnter();

}  // namespace console
