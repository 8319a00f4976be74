// testkit/LogOracle.cpp: a second, deliberately plain statement of the rule, with regular
// expressions where the product parses by hand.
#include "testkit/LogOracle.h"

#include <algorithm>
#include <regex>

namespace oracle {

namespace {

// A pointer into `fields`, valid only as long as that vector is; nullptr when no field has the
// name.
const Field* Named(const std::vector<Field>& fields, const std::string& name) {
    auto found = std::find_if(fields.begin(), fields.end(),
                              [&](const Field& field) { return field.name == name; });
    return found == fields.end() ? nullptr : &*found;
}

// True when the decimal `digits` (any number of them, leading zeros allowed) say more than
// `room`: compared as text, so no length is too long to read.
bool DeclaresMoreThan(const std::string& digits, size_t room) {
    // For "007" and room 10 the significant digits "7" are shorter than "10", so false. All zeros
    // leave an empty string, which never says more than any room.
    std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    std::string limit = std::to_string(room);
    return significant.size() != limit.size() ? significant.size() > limit.size()
                                              : significant > limit;
}

}  // namespace

// "a\r\nb\n" gives {"a", "b"}: a trailing "\r" is dropped only before a newline, a final newline
// adds no empty line, and empty input gives no lines.
std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string line(bytes.substr(0, end));
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
    return lines;
}

std::vector<Field> Fields(std::string_view view, bool* cutOff) {
    // Matches "<NAME:LENGTH>" or "<NAME:LENGTH:T>"; match_continuous makes the match start at the
    // '<' found.
    static const std::regex specifier("<([^:<>]+):([0-9]+)(:[A-Za-z])?>");
    std::string line(view);
    std::vector<Field> fields;
    if (cutOff != nullptr) {
        *cutOff = false;
    }
    size_t at = line.find('<');
    while (at != std::string::npos) {
        std::smatch match;
        auto from = line.cbegin() + static_cast<std::ptrdiff_t>(at);
        if (!std::regex_search(from, line.cend(), match, specifier,
                               std::regex_constants::match_continuous)) {
            // A '<' that does not begin a specifier is skipped.
            at = line.find('<', at + 1);
            continue;
        }
        size_t valueStart = at + static_cast<size_t>(match.length(0));
        size_t room = line.size() - valueStart;
        // A length running past the line's end stops the reading; the fields read so far are still
        // returned.
        if (DeclaresMoreThan(match[2].str(), room)) {
            if (cutOff != nullptr) {
                *cutOff = true;
            }
            break;
        }
        size_t length = std::stoul(match[2].str());
        fields.push_back(
            {match[1].str(), at, line.substr(valueStart, length), valueStart + length});
        // The search resumes after the value, so a '<' inside a value is not taken for a
        // specifier.
        at = line.find('<', valueStart + length);
    }
    return fields;
}

std::string RewriteLine(const std::string& line) {
    // Only lines starting with "<STATION_CALLSIGN" are rewritten; rfind at 0 tests the prefix.
    if (line.rfind("<STATION_CALLSIGN", 0) != 0) {
        return line;
    }
    std::vector<Field> fields = Fields(line);
    const Field* on = Named(fields, "TIME_ON");
    const Field* off = Named(fields, "TIME_OFF");
    if (on == nullptr || off == nullptr || off->value.empty()) {
        return line;
    }
    // The start's date becomes the end's when the record gives both as dates; the value keeps
    // its size, so the places found above still hold.
    std::string dated = line;
    const Field* date = Named(fields, "QSO_DATE");
    const Field* dateOff = Named(fields, "QSO_DATE_OFF");
    static const std::regex eightDigits("[0-9]{8}");
    if (date != nullptr && dateOff != nullptr && std::regex_match(date->value, eightDigits) &&
        std::regex_match(dateOff->value, eightDigits)) {
        // date->end minus the value's size is where the value starts; both dates have 8 digits, so
        // the positions of TIME_ON stay valid.
        dated.replace(date->end - date->value.size(), date->value.size(), dateOff->value);
    }
    // "<TIME_ON:4>1200<TIME_OFF:6>123456" becomes "<TIME_ON:6>123456<TIME_OFF:6>123456"; any type
    // letter on TIME_ON is dropped.
    return dated.substr(0, on->start) + "<TIME_ON:" + std::to_string(off->value.size()) + ">" +
           off->value + dated.substr(on->end);
}

std::string ConvertedFile(std::string_view bytes) {
    std::string converted;
    for (const std::string& line : SplitLines(bytes)) {
        // Every line, the last included, ends in "\r\n", whether or not the input ended with a
        // newline.
        converted += RewriteLine(line) + "\r\n";
    }
    return converted;
}

bool DeclaredLengthsHold(std::string_view line) {
    bool cutOff = false;
    // The fields are discarded; only whether a declared length ran past the line's end matters.
    Fields(line, &cutOff);
    return !cutOff;
}

}  // namespace oracle
