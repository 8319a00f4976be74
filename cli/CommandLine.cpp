// cli/CommandLine.cpp: options and file names of halvrin-convert.
#include "cli/CommandLine.h"

#include <utility>

const char kUsageText[] =
    "Usage: halvrin-convert [OPTION]... [INPUT [OUTPUT]]\n"
    "Copy an ADIF log, giving every record line that begins with <STATION_CALLSIGN\n"
    "a TIME_ON equal to its TIME_OFF. Every other byte is copied unchanged; lines\n"
    "end in CR LF.\n"
    "\n"
    "INPUT defaults to tavu2.adi and OUTPUT to Tavu_to_Logger.adi, both in the\n"
    "current directory; '-' means standard input or standard output.\n"
    "\n"
    "A record must be one line, its tags in upper case, as in\n"
    "  <STATION_CALLSIGN:5>OH1AA ... <TIME_ON:6>120000 <TIME_OFF:6>121500 <EOR>\n"
    "Fields are read by their declared lengths. Records split over several lines or\n"
    "tagged in lower case are copied unchanged; a warning says so when nothing at\n"
    "all could change.\n"
    "\n"
    "INPUT is only read. OUTPUT is written under a temporary name beside it and\n"
    "takes its name only when the whole copy is written: an existing OUTPUT is\n"
    "replaced only then, and stays as it was when the run fails or is stopped.\n"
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
    "CALL and QSO_DATE are '-' when the record has none; a backslash or any byte\n"
    "other than printable ASCII is written \\xNN. FINDING is one of\n"
    "  unchanged  the record line is copied as it is; DETAIL says why: no TIME_ON\n"
    "             field, no TIME_OFF field, TIME_OFF is empty\n"
    "  midnight   TIME_OFF is earlier than TIME_ON: the contact crossed midnight\n"
    "             UTC, and QSO_DATE, which is left as it is, is a day early for\n"
    "             the new TIME_ON\n"
    "  changed    (with --all) any other record whose TIME_ON would change\n"
    "DETAIL of midnight and changed begins \"TIME_ON old -> new\".\n"
    "\n"
    "Exit status: 0 done, 1 the input cannot be opened or read, 2 the output cannot\n"
    "be written (an existing OUTPUT file stays as it was), 64 bad usage.\n";

namespace {

CommandLine JustDo(CommandLine::Action action) {
    CommandLine line;
    line.action = action;
    return line;
}

CommandLine UsageError(std::string message) {
    CommandLine line = JustDo(CommandLine::Action::Usage);
    line.usageError = std::move(message);
    return line;
}

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// How Windows users ask a program for help. Elsewhere it is a file name, however unlikely.
bool IsWindowsHelpSwitch(const std::string& argument) {
    return kOnWindows && argument == "/?";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!optionsEnded && IsWindowsHelpSwitch(argument)) {
            return JustDo(CommandLine::Action::Help);
        }
        if (!isOption) {
            files.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--check") {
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
    if (files.size() > 2) {
        return UsageError("too many file names: give at most INPUT and OUTPUT");
    }
    if (line.listEveryChange && line.action != CommandLine::Action::Check) {
        return UsageError("--all goes with --check");
    }
    if (line.action == CommandLine::Action::Check && files.size() > 1) {
        return UsageError("--check writes nothing, so it takes no OUTPUT");
    }
    if (!files.empty()) {
        line.input = files[0];
    }
    if (files.size() > 1) {
        line.output = files[1];
    }
    return line;
}
