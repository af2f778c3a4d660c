/*
 * Tests the UTF-8 text helpers. They count and cut by code point or by byte, replace control and
 * invisible format characters, map case and compare ignoring it, and trim. They also decode
 * BOM-marked, UTF-16 or mixed input to UTF-8, escape invalid bytes reversibly, and parse integers.
 * Throughout, a byte that is not part of valid UTF-8 is handled as a unit of its own and is
 * neither merged with its neighbours nor dropped silently.
 */
#include "platform/runtime/Exception.h"
#include "platform/runtime/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Text, CountsAndCutsByCodePoint)
{
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ä € 😀 z
    // The five code points take 1, 2, 3, 4 and 1 bytes, 11 in all.
    EXPECT_EQ(Utf8Length(text), 5u);
    EXPECT_EQ(Utf8Cut(text, 3), "a\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(Utf8Cut(text, 99), text);
    // Utf8Substr takes a start and a count in code points; a start past the end gives an empty
    // string.
    EXPECT_EQ(Utf8Substr(text, 3, 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8Substr(text, 9), "");
    // A stray byte counts as one and is never split off from its neighbours.
    EXPECT_EQ(Utf8Length("a\xFF"
                         "b"),
              3u);
    // A truncated sequence counts as separate stray bytes, so cutting to one keeps only the first
    // byte.
    EXPECT_EQ(Utf8Cut("\xE2\x82", 1), "\xE2");
    // By bytes: never inside a code point.
    EXPECT_EQ(Utf8CutBytes(text, 7), "a\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(Utf8CutBytes(text, 9), "a\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(Utf8CutBytes(text, 10), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8CutBytes(text, 0), "");
    EXPECT_EQ(Utf8CutBytes(text, 99), text);
}

TEST(Text, ControlCharactersBecomeQuestionMarks)
{
    // C0, DEL, C1 (U+009B is CSI to some terminals) and stray bytes go; the rest stays, byte for byte.
    EXPECT_EQ(ReplaceControlChars("a\x01\n\r\x1B[2J\x7F\xC2\x9B"
                                  "1m\xC2\x80\xC2\x9F|\xC2\xA0\xFF\xE2\x82"),
              "a????[2J??"
              "1m??|\xC2\xA0???");
    const std::string text = "Z\xC3\xBCrich \xE4\xBC\x9A\xE8\xAD\xB0 \xF0\x9F\x98\x80 \t";
    // Tab is a control character and is replaced by default; the second argument lists characters
    // to keep.
    EXPECT_EQ(ReplaceControlChars(text), text.substr(0, text.size() - 1) + "?");
    EXPECT_EQ(ReplaceControlChars(text, "\t"), text);
    // Bidirectional controls, zero-width characters and the BOM, which make a name pass for another.
    EXPECT_EQ(ReplaceControlChars("rtl \u202Egpj.exe \u200B\u2066\u2069\u061C\u200E\uFEFF\u2060|\u2067"),
              "rtl ?gpj.exe ???????|?");
    // These characters are removed, not replaced. The line separator and the stray byte are left
    // for ReplaceControlChars.
    EXPECT_EQ(RemoveInvisibleFormatChars("a\u202Eb\u200Fc\uFEFF\u2028\xFF"), "abc\u2028\xFF");
    // The joiners are part of words and emoji: a Persian name and a family emoji keep them.
    const std::string joined = "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \U0001F468\u200D\U0001F469";
    EXPECT_EQ(RemoveInvisibleFormatChars(joined), joined);
    EXPECT_EQ(ReplaceControlChars(joined), joined);
}

struct CaseRow {
    const char* in;
    const char* upper;
};

class UpperCaseTable : public testing::TestWithParam<CaseRow> {};

TEST_P(UpperCaseTable, MapsEachCodePoint)
{
    EXPECT_EQ(UpperCase(GetParam().in), GetParam().upper);
    // The code-point count stays the same, so a character with no one-letter upper case is kept as
    // it is.
    EXPECT_EQ(Utf8Length(UpperCase(GetParam().in)), Utf8Length(GetParam().in));
}

INSTANTIATE_TEST_SUITE_P(Text, UpperCaseTable,
                         testing::Values(CaseRow{"abc", "ABC"},
                                         CaseRow{"\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\x84\xC3\x96\xC3\x9C"},
                                         CaseRow{"stra\xC3\x9F"
                                                 "e",
                                                 "STRA\xC3\x9F"
                                                 "E"},  // ß has no one-letter upper case
                                         CaseRow{"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92"},  // Greek
                                         CaseRow{"x\xFFy", "X\xFFY"}, CaseRow{"", ""}));

TEST(Text, AsciiCaseLeavesOtherBytes)
{
    EXPECT_EQ(AsciiUpperCase("ab\xC3\xA4z"), "AB\xC3\xA4Z");
    EXPECT_EQ(AsciiLowerCase("AB\xC3\x84Z"), "ab\xC3\x84z");
}

TEST(Text, ComparesIgnoringCaseByCodePoint)
{
    EXPECT_TRUE(SameText("M\xC3\x84RZ", "m\xC3\xA4rz"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_EQ(CompareText("", ""), 0);
    // Different invalid bytes never compare equal.
    EXPECT_FALSE(SameText("a\xFF", "a\xFE"));
    // The look-up key is equal exactly where SameText is, invalid bytes included.
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{{"M\xC3\x84RZ", "m\xC3\xA4rz"},
                                                                               {"\xC7\x86x", "\xC7\x84X"},
                                                                               {"a\xFF", "a\xFE"},
                                                                               {"a\xFF", "A\xC3\xBF"},
                                                                               {"ab", "a"}})
        EXPECT_EQ(FoldedText(a) == FoldedText(b), SameText(a, b)) << a << " / " << b;
    // Only ASCII letters are folded here, so non-ASCII letters in different case differ.
    EXPECT_TRUE(SameTextAscii("Section", "SECTION"));
    EXPECT_FALSE(SameTextAscii("\xC3\xA4", "\xC3\x84"));
}

TEST(Text, PrefixMatchGivesTheLengthInTheOriginalText)
{
    // The prefix is matched by upper case; the count is of the bytes of the text.
    EXPECT_EQ(MatchPrefixText("\xC3\x84pfel und Birnen", "\xC3\xA4PFEL"), 6u);
    // An empty prefix matches with length 0, while a prefix longer than the text does not match.
    EXPECT_EQ(MatchPrefixText("abc", ""), 0u);
    EXPECT_FALSE(MatchPrefixText("ab", "abc"));
    EXPECT_FALSE(MatchPrefixText("abd", "abc"));
    EXPECT_EQ(MatchPrefixText("\xC7\x86x", "\xC7\x84"), 2u);  // ǆ matches Ǆ by upper case
}

TEST(Text, TrimsControlCharactersAndBlanks)
{
    // Control characters and blanks go only at the ends; the blank inside stays.
    EXPECT_EQ(Trim("\t \x01 a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \x1F"), "  a");
    EXPECT_EQ(Trim(" \xC2\xA0 "), "\xC2\xA0");  // a no-break space is no control character
    EXPECT_EQ(Trim("   "), "");
}

struct DecodeRow {
    std::string in;
    std::string out;
};

class DecodeTable : public testing::TestWithParam<DecodeRow> {};

TEST_P(DecodeTable, ConvertsToUtf8)
{
    // A BOM chooses UTF-8, UTF-16LE or UTF-16BE. Without one, each line that is not valid UTF-8 is
    // read as Windows-1252, and a lone CR also ends a line.
    EXPECT_EQ(DecodeToUtf8(GetParam().in), GetParam().out);
}

// After a UTF-8 BOM, invalid bytes become U+FFFD rather than being read as Windows-1252. A byte
// with no Windows-1252 character keeps its own code point.
INSTANTIATE_TEST_SUITE_P(
    Text, DecodeTable,
    testing::Values(DecodeRow{"plain", "plain"}, DecodeRow{"\xEF\xBB\xBF\xC3\xA4", "\xC3\xA4"},
                    // UTF-8 but for one line: only that line is Windows-1252.
                    DecodeRow{"Path=/R\xC3\xA9sum\xC3\xA9\r\nName=caf\xE9\r\nEnd=\xE2\x82\xAC",
                              "Path=/R\xC3\xA9sum\xC3\xA9\r\nName=caf\xC3\xA9\r\nEnd=\xE2\x82\xAC"},
                    DecodeRow{"a=\x80\rb=\xE9\n", "a=\xE2\x82\xAC\rb=\xC3\xA9\n"},
                    DecodeRow{"\xEF\xBB\xBF\xC3\xA4\xFF\xC3", "\xC3\xA4\xEF\xBF\xBD\xEF\xBF\xBD"},
                    DecodeRow{std::string("\xFF\xFE"
                                          "a\0\xE4\0\xAC\x20",
                                          8),
                              "a\xC3\xA4\xE2\x82\xAC"},
                    DecodeRow{std::string("\xFE\xFF\0a\0\xE4", 6), "a\xC3\xA4"},
                    DecodeRow{std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
                              "\xF0\x9F\x98\x80"},  // surrogate pair
                    DecodeRow{std::string("\xFF\xFE\x3D\xD8"
                                          "a\0",
                                          6),
                              "\xEF\xBF\xBD"
                              "a"},  // lone surrogate
                    DecodeRow{std::string("\xFF\xFE"
                                          "a",
                                          3),
                              "\xEF\xBF\xBD"},          // odd byte
                    DecodeRow{"\xC3\xA4", "\xC3\xA4"},  // valid UTF-8 stays
                    DecodeRow{"M\xE4rz \x80 \x93x\x94 \x81",
                              "M\xC3\xA4rz \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC2\x81"}));

TEST(Text, BytesThatAreNoUtf8EscapeAsValidUtf8AndComeBack)
{
    // Each invalid byte becomes this noncharacter followed by two upper-case hex digits. The
    // marker itself, when it appears in the input, is escaped byte by byte, so unescaping is
    // unambiguous.
    const std::string esc = "\xEF\xB7\x90";  // U+FDD0
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"/home/u/Archiv/M\xFCller", "/home/u/Archiv/M" + esc + "FCller"},
        {"caf\xC3\xA9 \xE2\x82 \xFF", "caf\xC3\xA9 " + esc + "E2" + esc + "82 " + esc + "FF"},
        {"/a/" + esc + "FC", "/a/" + esc + "EF" + esc + "B7" + esc + "90FC"},  // the escape itself
        {"C:\\Export\\M\xC3\xBCller \\xFC %FC", "C:\\Export\\M\xC3\xBCller \\xFC %FC"},
        {"", ""}};
    for (const auto& [bytes, stored] : rows) {
        EXPECT_EQ(EscapeInvalidUtf8(bytes), stored);
        EXPECT_TRUE(IsValidUtf8(stored)) << stored;
        EXPECT_EQ(UnescapeInvalidUtf8(stored), bytes);
    }
    // Text stored before keeps its meaning: an escape without two hex digits of a byte from
    // 0x80 up is no escape (so no "/" or NUL hides in one); lower-case digits are read too.
    for (const std::string& kept : {esc, esc + "F", esc + "2F", esc + "00", esc + "G0", "a" + esc + "7F"})
        EXPECT_EQ(UnescapeInvalidUtf8(kept), kept);
    // Lower-case digits decode. A marker followed directly by another marker is not an escape and
    // stays as it is.
    EXPECT_EQ(UnescapeInvalidUtf8(esc + "fc" + esc + esc + "E9"), "\xFC" + esc + "\xE9");
}

TEST(Text, Utf16RoundTrip)
{
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";
    // A supplementary code point becomes a surrogate pair of four bytes.
    EXPECT_EQ(Utf8ToUtf16LE(text), std::string("a\0\xE4\0\xAC\x20\x3D\xD8\x00\xDE", 10));
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16LE(text)), text);
}

struct IntRow {
    const char* in;
    bool ok;
    int value;
};

class IntTable : public testing::TestWithParam<IntRow> {};

TEST_P(IntTable, ParsesDecimalAndHex)
{
    // The start value 7 is arbitrary; only the return value is compared.
    int value = 7;
    EXPECT_EQ(TryStrToInt(GetParam().in, value), GetParam().ok) << GetParam().in;
    EXPECT_EQ(StrToIntDef(GetParam().in, -99), GetParam().ok ? GetParam().value : -99) << GetParam().in;
}

// Hex input is read as 32 bits and reinterpreted, so 0xFFFFFFFF gives -1, while decimal input must
// fit int. Signs may appear once and only before decimal digits, and no blanks are allowed.
INSTANTIATE_TEST_SUITE_P(
    Text, IntTable,
    testing::Values(IntRow{"0", true, 0}, IntRow{"42", true, 42}, IntRow{"-17", true, -17},
                    IntRow{"+5", true, 5}, IntRow{"0x1F", true, 31}, IntRow{"0XfF", true, 255},
                    IntRow{"0xFFFFFFFF", true, -1}, IntRow{"2147483647", true, 2147483647},
                    IntRow{"-2147483648", true, -2147483647 - 1}, IntRow{"2147483648", false, 0},
                    IntRow{"0x100000000", false, 0}, IntRow{"", false, 0}, IntRow{"-", false, 0},
                    IntRow{" 1", false, 0}, IntRow{"1 ", false, 0}, IntRow{"12abc", false, 0},
                    IntRow{"0x", false, 0}, IntRow{"--1", false, 0}, IntRow{"+-1", false, 0},
                    IntRow{"0x-1", false, 0}, IntRow{"1.5", false, 0}));

TEST(Text, StrToIntNamesTheText)
{
    EXPECT_EQ(StrToInt("12"), 12);
    try {
        // A failure raises EConvertError quoting the text as given.
        StrToInt("zwölf");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'zwölf' is not a valid integer value");
    }
    EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
}

}  // namespace
