// cli/CommandLine.cpp: options and file names of halvrin-convert.
#include "cli/CommandLine.h"

#include <utility>

// Lists the options ParseCommandLine accepts, except the Windows /? switch, which it also takes as
// help.
const char kUsageText[] =
    "Usage: halvrin-convert [OPTION]... [INPUT [OUTPUT]]\n"
    "Copy an ADIF log, giving every record line that begins with <STATION_CALLSIGN\n"
    "a TIME_ON equal to its TIME_OFF and, when its QSO_DATE and QSO_DATE_OFF are\n"
    "both 8-digit dates, a QSO_DATE equal to its QSO_DATE_OFF: a contact that ended\n"
    "after midnight UTC then starts on the day it ended. Every other byte is copied\n"
    "unchanged; lines end in CR LF.\n"
    "\n"
    "INPUT defaults to tavu2.adi and OUTPUT to Tavu_to_Logger.adi, both in the\n"
    "current directory; '-' means standard input or standard output.\n"
    "\n"
    "A record must be one line, its tags in upper case, as in\n"
    "  <STATION_CALLSIGN:5>OH1AA ... <TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>\n"
    "Fields are read by their declared lengths (of any number of digits). Records\n"
    "split over several lines or tagged in lower case are copied unchanged; a\n"
    "warning says so when nothing at all could change.\n"
    "\n"
    "INPUT is only read. OUTPUT is written under a temporary name beside it and\n"
    "takes its name only when the whole copy is written and on the disk: an\n"
    "existing OUTPUT is replaced only then, and stays as it was when the run fails\n"
    "or is stopped. A stop (Ctrl-C, SIGTERM, SIGHUP) that comes once OUTPUT has its\n"
    "new name still ends the run as stopped, and says OUTPUT was written in full.\n"
    "\n"
    "  --check      write nothing; list the records that need a look, then the\n"
    "               summary; see below\n"
    "  --all        with --check, list every record that would change as well\n"
    "  --quiet      no summary or progress on standard error (warnings and errors\n"
    "               are still shown)\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "--check writes one line per record to standard output, five fields separated\n"
    "by tabs: LINE CALL QSO_DATE FINDING DETAIL. LINE is the line number in INPUT;\n"
    "CALL and QSO_DATE (their tags in any case) are '-' when the record has none; a\n"
    "backslash or any byte other than printable ASCII is written \\xNN.\n"
    "FINDING is one of\n"
    "  unchanged         the record line is copied as it is; DETAIL says why: no\n"
    "                    TIME_ON field, no TIME_OFF field, TIME_OFF is empty\n"
    "  end-before-start  TIME_OFF is earlier than TIME_ON and no QSO_DATE_OFF moves\n"
    "                    the date: the contact may have crossed midnight UTC, or a\n"
    "                    time may be wrong; check the date after import\n"
    "  changed           (with --all) any other record the copy changes\n"
    "DETAIL of end-before-start and changed begins \"TIME_ON old -> new\", and goes\n"
    "on with \", QSO_DATE old -> new\" when the date moves.\n"
    "\n"
    "The summary on standard error counts the lines, the records given their\n"
    "TIME_OFF (and of those, how many already had it), the records given their\n"
    "QSO_DATE_OFF as QSO_DATE, the record lines left unchanged and, with --check,\n"
    "the lines that would change and the records listed for a look.\n"
    "\n"
    "Exit status: 0 done, 1 the input cannot be opened or read, 2 the output cannot\n"
    "be written (an existing OUTPUT file stays as it was), 64 bad usage.\n";

namespace {

// Keeps the default file names and flags and sets only the action, so options given before are
// dropped: "--quiet --help" returns Help with quiet still false.
CommandLine JustDo(CommandLine::Action action) {
    CommandLine line;
    line.action = action;
    return line;
}

// Parsing stops at the first error, and the message tells the user which argument or rule failed.
CommandLine UsageError(std::string message) {
    CommandLine line = JustDo(CommandLine::Action::Usage);
    line.usageError = std::move(message);
    return line;
}

#ifdef _WIN32
// A constant rather than an #ifdef inside the function, so the comparison compiles on every
// platform.
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// How Windows users ask a program for help. Elsewhere it is a file name, however unlikely.
bool IsWindowsHelpSwitch(const std::string& argument) {
    return kOnWindows && argument == "/?";
}

}  // namespace

// Options and file names may come in any order. Help, Version and an unknown option return at
// once, leaving later arguments unchecked: "--bogus --help" is a usage error, but "--help --bogus"
// is Help.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // A lone "-" is one character long, so it counts as a file name (a standard stream); after
        // "--", even "--check" is a file name.
        bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        // Tested apart from isOption because "/?" does not begin with '-'; after "--" it is a file
        // name too.
        if (!optionsEnded && IsWindowsHelpSwitch(argument)) {
            return JustDo(CommandLine::Action::Help);
        }
        if (!isOption) {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--check") {
            // Repeats are harmless, and --all may come before --check, because their pairing is
            // checked only after the loop.
            line.action = CommandLine::Action::Check;
        } else if (argument == "--all") {
            line.listEveryChange = true;
        } else if (argument == "--quiet") {
            line.quiet = true;
        } else if (argument == "--help" || argument == "-h") {
            return JustDo(CommandLine::Action::Help);
        } else if (argument == "--version") {
            return JustDo(CommandLine::Action::Version);
        } else {
            return UsageError("unknown option '" + argument + "'");
        }
    }
    // The file name counts are judged once every argument is seen, so "a b c" is refused however
    // its names and options are mixed.
    if (files.size() > 2) {
        return UsageError("too many file names: give at most INPUT and OUTPUT");
    }
    if (line.listEveryChange && line.action != CommandLine::Action::Check) {
        return UsageError("--all goes with --check");
    }
    // --check may still take one name, its INPUT: "--check log.adi" is accepted, "--check in.adi
    // out.adi" is not.
    if (line.action == CommandLine::Action::Check && files.size() > 1) {
        return UsageError("--check writes nothing, so it takes no OUTPUT");
    }
    // Names not given keep their defaults: with one name only the input changes, and the output
    // stays Tavu_to_Logger.adi.
    if (!files.empty()) {
        line.input = files[0];
    }
    if (files.size() > 1) {
        line.output = files[1];
    }
    return line;
}
