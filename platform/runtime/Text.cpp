/*
 * UTF-8 text helpers built on NextCodePoint. It walks one code point at a time and turns each byte
 * that starts no valid sequence into a one-byte unit, so every loop below moves forward on any
 * input. The case-insensitive functions compare FoldedValue, the upper-cased code point, with
 * invalid bytes ranked above every code point. DecodeToUtf8 picks a decoding by byte-order mark,
 * then by validity, then line by line with Windows-1252. The integer parsers all go through
 * TryStrToInt, and no function keeps state between calls.
 */
#include "platform/runtime/Text.h"

#include "platform/runtime/Exception.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

/// One step through UTF-8 text. `valid` is false for a byte that starts no valid sequence; it
/// then stands for itself (length 1) so that no input stops the walk.
struct CodePoint {
    // The decoded code point, or the raw byte itself when the sequence is not valid.
    std::uint32_t value;
    // Bytes consumed, never 0, which is what lets every loop advance.
    std::size_t length;
    bool valid;
};

// Requires pos < text.size(). GLib reports -1 for a malformed sequence and -2 for one cut off by
// the end of the text, and both become one invalid byte.
CodePoint NextCodePoint(std::string_view text, std::size_t pos)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) return {byte, 1, true};  // includes NUL, which GLib refuses
    // Passing the remaining length keeps GLib from reading past the view, so a sequence truncated
    // at the end reports -2.
    const gunichar c = g_utf8_get_char_validated(text.data() + pos, static_cast<gssize>(text.size() - pos));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return {byte, 1, false};
    return {c, static_cast<std::size_t>(g_utf8_skip[byte]), true};
}

// g_unichar_to_utf8 writes at most six bytes and returns how many it wrote.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    std::array<char, 6> buffer{};
    const gint n = g_unichar_to_utf8(c, buffer.data());
    out.append(buffer.data(), static_cast<std::size_t>(n));
}

// Maps each valid code point through `map` one for one and copies invalid bytes unchanged. The
// byte size can change: the two-byte U+0131 upper-cases to the one-byte "I".
template <typename Map>
std::string MapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = NextCodePoint(text, pos);
        if (cp.valid)
            AppendUtf8(out, map(cp.value));
        else
            out.push_back(text[pos]);
        pos += cp.length;
    }
    return out;
}

/// The value compared by the case-insensitive functions: upper-cased code points, and invalid
/// bytes above every code point so that they never equal a character.
std::uint32_t FoldedValue(const CodePoint& cp)
{
    // A lone byte 0xC3 gives 0x110000 + 0xC3 = 0x1100C3, past U+10FFFF, so it never matches a
    // character and sorts after all of them.
    return cp.valid ? g_unichar_toupper(cp.value) : 0x110000u + cp.value;
}

bool IsBlank(char c)
{
    // Counts NUL and every other control byte as blank, but never a byte from 0x80 up, so trimming
    // cannot cut into a UTF-8 sequence.
    return static_cast<unsigned char>(c) <= 0x20;
}

constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::size_t Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    // Each invalid byte counts as one, so "\xC3\xA9" (é) counts 1 and a lone "\xC3" also counts 1.
    for (std::size_t pos = 0; pos < text.size(); pos += NextCodePoint(text, pos).length) ++count;
    return count;
}

std::size_t Utf8Offset(std::string_view text, std::size_t index)
{
    std::size_t pos = 0;
    // An index past the last code point gives text.size().
    for (; index > 0 && pos < text.size(); --index) pos += NextCodePoint(text, pos).length;
    return pos;
}

std::string Utf8Cut(std::string_view text, std::size_t count)
{
    return std::string(text.substr(0, Utf8Offset(text, count)));
}

// Stops before any sequence that would end beyond maxBytes, so it never splits a character. For
// example, "aé" with maxBytes 2 gives "a", because é ends at byte 3.
std::string Utf8CutBytes(std::string_view text, std::size_t maxBytes)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t next = pos + NextCodePoint(text, pos).length;
        if (next > maxBytes) break;
        pos = next;
    }
    return std::string(text.substr(0, pos));
}

std::string Utf8Substr(std::string_view text, std::size_t start, std::size_t count)
{
    // A start past the end leaves an empty rest, and the result is "".
    const std::string_view rest = text.substr(Utf8Offset(text, start));
    return std::string(rest.substr(0, Utf8Offset(rest, count)));
}

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        const CodePoint cp = NextCodePoint(bytes, pos);
        if (!cp.valid) return false;
        pos += cp.length;
    }
    return true;
}

// Covers the Arabic letter mark, zero-width space, the left-to-right and right-to-left marks, the
// bidirectional embeddings, overrides and isolates, the word joiner and invisible operators, and
// U+FEFF.
bool IsInvisibleFormatChar(char32_t ch)
{
    // The zero-width joiner and non-joiner (U+200C, U+200D) stay: Persian and Indic words and
    // emoji sequences need them, and they reorder nothing.
    return ch == 0x061C || ch == 0x200B || ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2060 && ch <= 0x2064) || (ch >= 0x2066 && ch <= 0x2069) || ch == 0xFEFF;
}

std::string RemoveInvisibleFormatChars(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = NextCodePoint(text, pos);
        // Invalid bytes are copied as they are.
        if (!cp.valid || !IsInvisibleFormatChar(cp.value)) out.append(text.substr(pos, cp.length));
        pos += cp.length;
    }
    return out;
}

std::string ReplaceInvalidUtf8(std::string_view text, std::string_view replacement)
{
    // Valid text is copied without a second walk.
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = NextCodePoint(text, pos);
        if (cp.valid) {
            out.append(text.substr(pos, cp.length));
        } else {
            // Each invalid byte is replaced on its own, so a cut-off "\xE2\x82" gives two
            // replacements.
            out.append(replacement);
        }
        pos += cp.length;
    }
    return out;
}

namespace {

// Writes kByteEscape and then two upper-case hex digits, so byte 0xC3 becomes kByteEscape followed
// by "C3".
void AppendEscapedByte(std::string& out, unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out.append(kByteEscape);
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
}

/// The value of a hex digit, or -1.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// The byte that an escape at `pos` stands for; nothing when no escape of a byte from 0x80 up
/// starts there (such bytes are never escaped, so a "/" cannot hide in one).
std::optional<char> EscapedByteAt(std::string_view text, std::size_t pos)
{
    if (text.compare(pos, kByteEscape.size(), kByteEscape) != 0) return std::nullopt;
    const std::optional<char> byte = HexByteAt(text, pos + kByteEscape.size());
    if (!byte || static_cast<unsigned char>(*byte) < 0x80) return std::nullopt;
    return byte;
}

}  // namespace

std::optional<char> HexByteAt(std::string_view text, std::size_t at)
{
    // Needs two characters at `at`. Either case of hex digit is accepted: "7f" and "7F" both give
    // 0x7F.
    if (at >= text.size() || text.size() - at < 2) return std::nullopt;
    const int high = HexDigitValue(text[at]);
    const int low = HexDigitValue(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<char>(high << 4 | low);
}

// Valid sequences pass through, and each byte of an invalid sequence is written as an escape. A
// code point whose bytes equal kByteEscape is also written as escapes of its own bytes.
std::string EscapeInvalidUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const CodePoint cp = NextCodePoint(bytes, pos);
        const std::string_view sequence = bytes.substr(pos, cp.length);
        if (cp.valid && sequence != kByteEscape) {
            out.append(sequence);
        } else {
            for (const char byte : sequence) AppendEscapedByte(out, static_cast<unsigned char>(byte));
        }
        pos += cp.length;
    }
    return out;
}

std::string UnescapeInvalidUtf8(std::string_view text)
{
    // Text without any escape marker is returned as it is.
    if (text.find(kByteEscape) == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::optional<char> byte = EscapedByteAt(text, pos)) {
            out.push_back(*byte);
            // Skips the marker and its two hex digits.
            pos += kByteEscape.size() + 2;
        } else {
            out.push_back(text[pos++]);
        }
    }
    return out;
}

// Replaces with one '?' each: C0 controls not listed in `kept`, DEL and C1 (0x7F–0x9F), invisible
// format characters and invalid bytes. For example, ("a\tb\x01", "\t") gives "a\tb?".
std::string ReplaceControlChars(std::string_view text, std::string_view kept)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = NextCodePoint(text, pos);
        const bool control =
            (cp.value < 0x20 && kept.find(static_cast<char>(cp.value)) == std::string_view::npos) ||
            (cp.value >= 0x7F && cp.value <= 0x9F) || IsInvisibleFormatChar(cp.value);
        if (!cp.valid || control) {
            out += '?';
        } else {
            out.append(text.substr(pos, cp.length));
        }
        pos += cp.length;
    }
    return out;
}

std::string UpperCase(std::string_view text)
{
    return MapCase(text, g_unichar_toupper);
}
std::string LowerCase(std::string_view text)
{
    return MapCase(text, g_unichar_tolower);
}

// Only ASCII letters change, and bytes from 0x80 up stay as they are, so UTF-8 sequences survive.
std::string AsciiUpperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = g_ascii_toupper(c);
    return out;
}

std::string AsciiLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
}

// Orders by folded values, not bytes: "abc" against "ABD" compares 'C' (0x43) with 'D' (0x44) and
// gives -1.
int CompareText(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const CodePoint ca = NextCodePoint(a, i);
        const CodePoint cb = NextCodePoint(b, j);
        const std::uint32_t fa = FoldedValue(ca);
        const std::uint32_t fb = FoldedValue(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        i += ca.length;
        j += cb.length;
    }
    // When one text is a prefix of the other, the longer one sorts later.
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

bool SameText(std::string_view a, std::string_view b)
{
    return CompareText(a, b) == 0;
}

// Gives a key that is equal for two texts exactly when their folded sequences are equal. é
// (U+00E9) folds to U+00C9 and is written FF 00 00 C9; an invalid 0xC3 is written FF 11 00 C3.
std::string FoldedText(std::string_view text)
{
    // Folded values below 0x80 are one byte; any other is 0xFF and three bytes, so that no two
    // sequences of values give the same key.
    std::string key;
    key.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {  // ASCII upper-cases as Unicode does
            key.push_back(g_ascii_toupper(text[pos++]));
            continue;
        }
        const CodePoint cp = NextCodePoint(text, pos);
        const std::uint32_t folded = FoldedValue(cp);
        if (folded < 0x80) {
            key.push_back(static_cast<char>(folded));
        } else {
            key.push_back('\xFF');
            for (int shift = 16; shift >= 0; shift -= 8)
                key.push_back(static_cast<char>((folded >> shift) & 0xFF));
        }
        pos += cp.length;
    }
    return key;
}

// Byte by byte: lengths must match, and non-ASCII bytes must be identical.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (g_ascii_toupper(a[i]) != g_ascii_toupper(b[i])) return false;
    return true;
}

// Returns the number of bytes of `text` that the prefix matched, which can differ from
// prefix.size(): "ıx" matched against "I" gives 2. An empty prefix gives 0.
std::optional<std::size_t> MatchPrefixText(std::string_view text, std::string_view prefix)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < prefix.size()) {
        if (i >= text.size()) return std::nullopt;
        const CodePoint ct = NextCodePoint(text, i);
        const CodePoint cp = NextCodePoint(prefix, j);
        if (FoldedValue(ct) != FoldedValue(cp)) return std::nullopt;
        i += ct.length;
        j += cp.length;
    }
    return i;
}

std::string TrimLeft(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text)
{
    return TrimLeft(TrimRight(text));
}

// One decision for the whole text, unlike DecodeToUtf8's line-by-line fallback.
std::string Utf8OrWindows1252(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
}

// Bytes 0x80–0x9F take their code point from kWindows1252High at index byte − 0x80. Higher bytes
// are their own code point: 0xE9 becomes U+00E9, written C3 A9.
std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else
            AppendUtf8(out, b < 0xA0 ? kWindows1252High[b - 0x80] : b);
    }
    return out;
}

// Reads 16-bit units in the given byte order and joins surrogate pairs. D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = U+1F600. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    constexpr std::uint32_t replacement = 0xFFFD;
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t u = unit(i);
        // i + 3 < size makes sure a whole second unit follows.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? replacement : u);
    }
    // An odd final byte becomes one U+FFFD.
    if (i < bytes.size()) AppendUtf8(out, replacement);
    return out;
}

// Invalid bytes become U+FFFD, and code points above 0xFFFF become surrogate pairs, each unit
// written low byte first. U+1F600 is written 3D D8 00 DE.
std::string Utf8ToUtf16LE(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    const auto put = [&out](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const CodePoint cp = NextCodePoint(text, pos);
        const std::uint32_t c = cp.valid ? cp.value : 0xFFFD;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        pos += cp.length;
    }
    return out;
}

namespace {

/// Each line as UTF-8 when it is UTF-8, else as Windows-1252; line breaks stay as they are.
std::string DecodeLineByLine(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t start = 0; start < bytes.size();) {
        // Each piece ends just after the next '\r' or '\n', or at the end of the text, so "\r\n"
        // splits into a piece ending in '\r' and a piece holding only '\n'.
        const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size() - 1) + 1;
        const std::string_view line = bytes.substr(start, end - start);
        if (IsValidUtf8(line))
            out.append(line);
        else
            out += Windows1252ToUtf8(line);
        start = end;
    }
    return out;
}

}  // namespace

// The byte-order marks are tested before validity, and each mark is dropped from the result.
std::string DecodeToUtf8(std::string_view bytes)
{
    // A file that says it is UTF-8 keeps its characters; a damaged byte in it must not pass
    // on as text that is no UTF-8 (a rewrite would read it back as something else).
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return ReplaceInvalidUtf8(bytes.substr(3), "\xEF\xBF\xBD");
    if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    // A UTF-8 file with a stray byte keeps its UTF-8 lines; a file without any UTF-8 is
    // Windows-1252 in every line that is not plain ASCII.
    return DecodeLineByLine(bytes);
}

std::string IntToStr(long long value)
{
    return std::to_string(value);
}

// "0x" hex is read as 32-bit unsigned and cast, so "0xFFFFFFFF" gives -1; hex takes no sign.
// `value` is left unchanged on failure, and a value out of int range or out of long long range
// fails.
bool TryStrToInt(std::string_view text, int& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        std::uint32_t bits = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        if (ec != std::errc() || end != digits.data() + digits.size()) return false;
        value = static_cast<int>(bits);
        return true;
    }
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    // from_chars itself accepts a '-', so without this digit check "--5" would parse as -5 and be
    // negated to 5.
    if (digits.empty() || !g_ascii_isdigit(digits[0])) return false;
    long long parsed = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 10);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    // Negating after the parse still reaches INT_MIN: "-2147483648" parses to 2147483648 and
    // becomes -2147483648.
    if (negative) parsed = -parsed;
    if (parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Returns defaultValue for any text TryStrToInt rejects, "" included.
int StrToIntDef(std::string_view text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

// Unlike StrToIntDef, raises EConvertError, with the text quoted in the message.
int StrToInt(std::string_view text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}
