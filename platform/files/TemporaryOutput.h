// platform/files/TemporaryOutput.h: the name an output is being written under until it is
// complete, kept where the handler of a stopping signal (or Windows console event) can remove
// it, and whether the output already has its own name: a stopped run leaves no partial file
// behind, and says truly what became of the output.
#pragma once

#include <string>

namespace temporaryoutput {

// While one lives, a stop waits: POSIX blocks SIGINT, SIGTERM and SIGHUP, and on Windows the
// console handler waits in RemoveNow. Held around the two steps whose outcome a handler must
// know: creating the temporary file (until its name is kept) and renaming it (until the name is
// cleared). Never nested.
class StopsHeld {
  public:
    StopsHeld();
    ~StopsHeld();
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;
};

// As StopsHeld, for good: once the process is ending of itself, a stop being handled finishes
// first (on Windows its handler runs on a thread of its own and ends the process), and a later
// one is not acted on.
void HoldStopsForGood();

// Called once the temporary file exists; a name too long to keep is not kept.
void Set(const std::string& path);
// Called once the output has taken its own name: there is nothing left to remove.
void PutInPlace();
// Called once the temporary file was removed, or there is no output any more.
void Clear();

// What a handler found when it was called.
enum class Found { Nothing, TemporaryRemoved, OutputInPlace };
// Removes the temporary file, if there is one, and says which state the output was in. Safe to
// call from a POSIX signal handler and from a Windows console control handler; on Windows it
// waits for a step under way and keeps every later one from starting, as the process ends.
Found RemoveNow();

}  // namespace temporaryoutput
