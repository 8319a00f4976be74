// tests/Utf16Test.cpp: file names between UTF-8 and UTF-16 come back exactly, the odd ones too.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/Utf16.h"
#include "tests/TestSupport.h"

namespace {

// One row per name: a label for test output, the name as UTF-16, and the exact UTF-8 bytes it must
// convert to and from.
struct NameCase {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};
// Lets gtest show a failing row by its label rather than by its raw bytes.
void PrintTo(const NameCase& row, std::ostream* out) {
    *out << row.name;
}

const NameCase kNameCases[] = {
    {"ASCII", u"tavu2.adi", "tavu2.adi"},
    {"Latin with accents", u"r\u00E9sum\u00E9.adi", "r\xC3\xA9sum\xC3\xA9.adi"},
    {"Cyrillic", u"\u0436\u0443\u0440\u043D\u0430\u043B.adi",
     "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.adi"},
    {"Japanese", u"\u30ED\u30B0.adi", "\xE3\x83\xAD\xE3\x82\xB0.adi"},
    {"outside the basic plane", u"\U0001F4FB.adi", "\xF0\x9F\x93\xBB.adi"},
    // Windows allows a lone surrogate in a name; it is kept, not traded for U+FFFD.
    {"lone surrogate", std::u16string(1, char16_t(0xD83D)) + u".adi", "\xED\xA0\xBD.adi"},
};

class NameConversion : public testing::TestWithParam<NameCase> {};

// Each row must convert in both directions with no loss.
TEST_P(NameConversion, GoesBothWaysExactly) {
    EXPECT_EQ(Utf8FromUtf16(GetParam().utf16), GetParam().utf8);
    EXPECT_TRUE(Utf16FromUtf8(GetParam().utf8) == GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(Names, NameConversion, testing::ValuesIn(kNameCases), RowName());

// Input that is not valid UTF-8 cannot come back exactly, so only two things are required: a
// U+FFFD appears, and the text after the bad bytes survives.
TEST(NameConversion, TurnsBytesThatAreNotUtf8IntoReplacementCharacters) {
    const std::string kBad[] = {"\xFF", "\xC3", "\xC0\xAF", "\xF5\x80\x80\x80", "\xE3\x83"};
    for (const std::string& bytes : kBad) {
        EXPECT_TRUE(Utf16FromUtf8("a" + bytes + "b").find(u'\uFFFD') != std::u16string::npos)
            << "bytes of length " << bytes.size();
        // The trailing 'b' must still be the last unit, so the bad bytes did not swallow the
        // character after them.
        EXPECT_EQ(Utf16FromUtf8("a" + bytes + "b").back(), u'b');
    }
}

}  // namespace
