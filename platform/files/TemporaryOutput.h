// platform/files/TemporaryOutput.h: the name an output is being written under until it is
// complete, kept where the handler of a stopping signal (or Windows console event) can remove
// it: a stopped run leaves no partial file behind.
#pragma once

#include <string>

namespace temporaryoutput {

// Called once the temporary file exists; a name too long to keep is not kept.
void Set(const std::string& path);
// Called once the file was put in place or removed.
void Clear();
// Removes the temporary file, if there is one. Safe to call from a POSIX signal handler and
// from a Windows console control handler.
void RemoveNow();

}  // namespace temporaryoutput
