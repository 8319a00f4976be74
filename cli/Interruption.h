// cli/Interruption.h: halvrin-convert told to stop from outside (Ctrl-C, SIGTERM, a closed
// terminal, a closed console window) stops cleanly: the temporary output goes, the previous
// output stays, the shell hears that it was stopped.
#pragma once

#include <string>

namespace interruption {

// Installs the handlers: SIGINT, SIGTERM and SIGHUP (each unless the process was started with it
// ignored, as a background job is), or the console control events on Windows. SIGXFSZ is
// ignored, so a write past the file-size limit fails like any other.
void Install();
// Takes the handlers away once the run is over: a stop then has nothing to clean up or report.
void Remove();
// What the handler says after "halvrin-convert: stopped by SIGxxx": the rest of the line, UTF-8.
// `beforeInPlace` while the output does not have its name yet, such as "; 'Tavu_to_Logger.adi'
// is left as it was"; `inPlace` once it has, such as "; 'Tavu_to_Logger.adi' was already
// written in full". A stop then still ends the process as stopped.
void SetOutcomes(const std::string& beforeInPlace, const std::string& inPlace);
// Called once the run is over and the process is about to end of itself: a stop already being
// handled finishes first (it ends the process, as stopped, with its whole message); a later one
// is not acted on. So the exit status and the message never disagree: on Windows the handler runs
// on a thread of its own, and would otherwise race the program's own end.
void EndStopsBeforeExit();
// Whether a progress line is open on the terminal, to be ended first.
void SetProgressLineOpen(bool open);

}  // namespace interruption
