// testkit/LogOracle.h: what a converted log must look like, worked out independently of the code
// under test, for the real-log tests and the fuzzers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oracle {

// Lines as the converter reads them: ending at LF, one CR before the LF dropped, a last line
// without LF kept.
std::vector<std::string> SplitLines(std::string_view bytes);

// One field of a line: "<" name ":" length [":" type] ">" and the value.
struct Field {
    std::string name;
    std::size_t start = 0;  // the '<'
    std::string value;
    std::size_t end = 0;  // one past the value

    friend bool operator==(const Field& a, const Field& b) {
        return a.name == b.name && a.value == b.value;
    }
};

// The fields of a line, read as ADIF readers do: from one field's value end to the next data
// specifier, any other '<' being text. `cutOff` is set when the last specifier declares more
// bytes than the line still holds; that field is not among those returned.
std::vector<Field> Fields(std::string_view line, bool* cutOff = nullptr);

// The line the rule gives for `line`: on a line that begins with the marker and has a TIME_ON
// and a non-empty TIME_OFF, TIME_ON takes TIME_OFF's value, and QSO_DATE QSO_DATE_OFF's when
// both are 8 digits (the first field of each name in every case).
std::string RewriteLine(const std::string& line);

// The whole converted file for `bytes`: every line rewritten and ended with CR LF.
std::string ConvertedFile(std::string_view bytes);

// True when no data specifier on the line declares more bytes than follow it.
bool DeclaredLengthsHold(std::string_view line);

}  // namespace oracle
