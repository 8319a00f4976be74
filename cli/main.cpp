// cli/main.cpp: halvrin-convert, the conversion without a window, for scripts and other systems.
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>

#include "platform/files/Utf16.h"
#define isatty _isatty
#else
#include <unistd.h>
#endif

#include "HalvrinVersion.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ConsoleHost.h"
#include "cli/Interruption.h"
#include "conversion/FileLog.h"

namespace {

enum ExitCode { kDone = 0, kInputFailed = 1, kOutputFailed = 2, kBadUsage = 64 };

// As GNU tools answer --version: the version on the first line, for scripts; then the copyright
// and the licence, for people passing the program on.
const char kVersionText[] = "halvrin-convert " HALVRIN_VERSION_TEXT "\n" HALVRIN_COPYRIGHT_TEXT
                            "\n"
                            "License MIT: <https://opensource.org/licenses/MIT>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

// Inputs from this size up take long enough for a progress line to help.
constexpr std::int64_t kProgressFromBytes = 32 << 20;

// A null sink: --check reads and reviews, and writes nothing.
class NoOutput : public LogSink {
  public:
    bool Create() override { return true; }
    bool WriteLine(std::string_view /*line*/) override { return true; }
    bool WriteBytes(std::string_view /*bytes*/) override { return true; }
    bool Close() override { return true; }
    bool Commit() override { return true; }
    void Discard() override {}
};

void Say(const std::string& text) {
    console::Write(console::Stream::Error, "halvrin-convert: " + text + "\n");
}

std::string Describe(const std::string& fileName, const char* standardStream) {
    return fileName == "-" ? std::string(standardStream) : "'" + fileName + "'";
}

bool WantsProgressLine(const CommandLine& command) {
    sysfile::Info input;
    return !command.quiet && command.input != "-" && isatty(2) &&
           sysfile::InfoOfPath(command.input, input) && input.size >= kProgressFromBytes;
}

// Standard output was to carry our own text (help, version, the --check listing): when it
// could not be written, that is a failure, not a success.
int FinishOutput(int exitCode) {
    if (console::Finish(console::Stream::Output)) {
        return exitCode;
    }
    Say("cannot write standard output");
    return kOutputFailed;
}

// "1 line", "2 lines".
std::string Count(std::int64_t number, const char* one, const char* many) {
    return std::to_string(number) + " " + (number == 1 ? one : many);
}

void PrintSummary(const CommandLine& command, const RunTally& tally, const ConsoleHost& host) {
    if (command.quiet) {
        return;
    }
    std::string summary =
        Count(tally.lines, "line", "lines") + ", " +
        Count(tally.recordsGivenTimeOff, "record given its", "records given their") +
        " TIME_OFF (" + std::to_string(tally.TimesAlreadyEqual()) + " already had it), " +
        Count(tally.datesMoved, "record given its", "records given their") +
        " QSO_DATE_OFF as QSO_DATE, " +
        Count(tally.recordsLeftUnchanged, "record line", "record lines") + " left unchanged";
    if (command.action == CommandLine::Action::Check) {
        summary += "; " + Count(tally.linesChanged, "line", "lines") + " would change, " +
                   Count(host.RecordsForALook(), "record", "records") +
                   " listed for a look; nothing written";
    }
    console::Write(console::Stream::Error, summary + "\n");
}

// A log in which nothing could change was most likely exported in another form (tags in lower
// case, a field a line) or is not ADIF at all: the copy is right, but the user should know why
// nothing in it changed.
void WarnWhenNothingApplied(const RunTally& tally, const FileLogSource& source) {
    if (tally.recordsGivenTimeOff > 0) {
        return;
    }
    std::string input = Describe(source.FileName(), "standard input");
    std::string finding;
    if (tally.recordsLeftUnchanged == 0) {
        finding = "no line of " + input + " begins with <STATION_CALLSIGN";
    } else if (tally.recordsLeftUnchanged == 1) {
        finding = "the one record line of " + input + " lacks a TIME_ON or a TIME_OFF value";
    } else {
        finding = "none of the " + std::to_string(tally.recordsLeftUnchanged) +
                  " record lines of " + input + " has both a TIME_ON and a TIME_OFF value";
    }
    Say("warning: " + finding +
        ", so nothing was changed; each record must be one line, tags in upper case: "
        "<STATION_CALLSIGN:5>OH1AA ... <TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>");
}

// The output is in place and its bytes are on the disk, but the folder could not be written out:
// until the system does so itself, a power cut may bring back the file it replaced.
void WarnWhenFolderNotSynced(const FileLogSink& sink) {
    if (sink.FolderNotSynced()) {
        Say("warning: '" + sink.FileName() + "' is written, but its folder could not be written " +
            "out to the disk (" + sysfile::Describe(sink.LastError()) +
            "): after a power cut it may be the earlier file again");
    }
}

// What became of the output when the run did not finish: a file is left as it was, whatever
// it was; what already went to a pipe or a device cannot be taken back.
std::string WhatWasKept(const CommandLine& command) {
    if (command.action == CommandLine::Action::Check) {
        return "nothing written";
    }
    if (command.output == "-") {
        return "standard output is incomplete";
    }
    sysfile::Info output;
    sysfile::InfoOfPath(sysfile::FollowLinks(command.output), output);
    bool direct = output.kind == sysfile::Kind::Device || output.kind == sysfile::Kind::Pipe;
    return direct ? "what reached '" + command.output + "' is incomplete"
                  : "'" + command.output + "' is left as it was";
}

int ReportInputFailure(const CommandLine& command, const RunReport& report,
                       const FileLogSource& source) {
    std::string input = Describe(source.FileName(), "standard input");
    std::string kept = WhatWasKept(command);
    std::string nextLine = std::to_string(report.tally.lines + 1);
    if (report.outcome != RunOutcome::InputNotRead) {
        Say("cannot open " + input + ": " +
            (report.outOfMemory ? "not enough memory" : sysfile::Describe(source.LastError())));
    } else if (report.outOfMemory) {
        Say("not enough memory for line " + nextLine + " of " + input + "; " + kept);
    } else if (source.Problem() == CStdioFile::Problem::LineTooLong) {
        Say("cannot read " + input + ": line " + nextLine + " is longer than 64 MiB; " + kept);
    } else if (source.Problem() == CStdioFile::Problem::Changed) {
        Say(input + " changed while it was being read; " + kept);
    } else if (source.Problem() == CStdioFile::Problem::SizeDiffers) {
        Say("cannot read " + input + ": the system gave " + std::to_string(source.BytesRead()) +
            " bytes of it where the file has " + std::to_string(source.Info().size) + "; " + kept);
    } else {
        Say("cannot read " + input + ": " + sysfile::Describe(source.LastError()) + "; " + kept);
    }
    return kInputFailed;
}

int ReportOutputFailure(const CommandLine& command, const RunReport& report,
                        const FileLogSource& source, const FileLogSink& sink) {
    std::string input = Describe(source.FileName(), "standard input");
    std::string output = Describe(sink.FileName(), "standard output");
    switch (sink.GetRefusal()) {
        case FileLogSink::Refusal::IsTheInput:
            Say("will not write " + output + ": it is the input " + input +
                " (the same file or a link to it)");
            break;
        case FileLogSink::Refusal::MayBeTheInput:
            Say("will not write " + output + ": it may be the input " + input +
                " (the system cannot tell which files they are)");
            break;
        default:
            Say("cannot write " + output + ": " +
                (report.outOfMemory ? "not enough memory" : sysfile::Describe(sink.LastError())) +
                "; " + WhatWasKept(command));
    }
    return kOutputFailed;
}

int Convert(const CommandLine& command) {
    bool checking = command.action == CommandLine::Action::Check;
    CheckListing listing = !checking                 ? CheckListing::None
                           : command.listEveryChange ? CheckListing::EveryChange
                                                     : CheckListing::NeedsALook;
    ConsoleHost host(WantsProgressLine(command), listing);
    FileLogSource source(command.input);
    FileLogSink fileSink(command.output, source);
    NoOutput noOutput;
    LogSink& sink = checking ? static_cast<LogSink&>(noOutput) : fileSink;
    interruption::SetOutcomes("; " + WhatWasKept(command),
                              "; '" + command.output + "' was already written in full");
    RunReport report = RunConversion(source, sink, host);
    host.EndProgressLine();
    switch (report.outcome) {
        case RunOutcome::Converted:
            break;
        case RunOutcome::OutputNotWritten:
            return ReportOutputFailure(command, report, source, fileSink);
        default:
            return ReportInputFailure(command, report, source);
    }
    WarnWhenFolderNotSynced(fileSink);
    WarnWhenNothingApplied(report.tally, source);
    PrintSummary(command, report.tally, host);
    return FinishOutput(kDone);
}

int Run(const std::vector<std::string>& arguments) {
    CommandLine command = ParseCommandLine(arguments);
    switch (command.action) {
        case CommandLine::Action::Help:
            console::Write(console::Stream::Output, kUsageText);
            return FinishOutput(kDone);
        case CommandLine::Action::Version:
            console::Write(console::Stream::Output, kVersionText);
            return FinishOutput(kDone);
        case CommandLine::Action::Usage:
            Say(command.usageError + " (see --help)");
            return kBadUsage;
        default: {
            interruption::Install();
            int exitCode = Convert(command);
            interruption::EndStopsBeforeExit();
            return exitCode;
        }
    }
}

// No exception leaves the program: the run handles a line too big for memory itself; anything
// else ends here, after the output's destructor has removed its temporary file.
int RunGuarded(const std::vector<std::string>& arguments) {
    try {
        return Run(arguments);
    } catch (const std::bad_alloc&) {
        Say("not enough memory");
    } catch (const std::exception& error) {
        Say(std::string("stopped: ") + error.what());
    }
    return kInputFailed;
}

}  // namespace

#ifdef _WIN32
// Windows passes the arguments as typed only in UTF-16: through the ANSI code page a name outside
// it would become question marks, or another, similar, existing name.
int wmain(int argc, wchar_t** argv);
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::wstring_view argument(argv[i]);
        arguments.push_back(Utf8FromUtf16(std::u16string(argument.begin(), argument.end())));
    }
    // Started by a double-click, the program would take its console window, and the message in
    // it, away with it at once. Asked first, before anything else may have joined the console.
    bool ownsItsWindow = console::OwnsItsWindow();
    int exitCode = RunGuarded(arguments);
    if (ownsItsWindow) {
        interruption::Remove();
        console::WaitForEnter();
    }
    return exitCode;
}
#else
int main(int argc, char** argv) {
    return RunGuarded(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
