#pragma once
// UTF-8 text helpers. Text is UTF-8 in std::string; counting, cutting and case mapping work
// on code points. Case mapping goes through GLib's Unicode tables. A byte that does not start a
// valid UTF-8 sequence counts as one code point of its own, so no input makes these fail.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// Number of code points in `text`.
std::size_t Utf8Length(std::string_view text);

/// The first `count` code points of `text` (all of it when shorter).
std::string Utf8Cut(std::string_view text, std::size_t count);

/// The longest start of `text` that has at most `maxBytes` bytes and ends at a code-point boundary.
std::string Utf8CutBytes(std::string_view text, std::size_t maxBytes);

/// `count` code points starting at code point `start` (0-based); empty when `start` is past the end.
std::string Utf8Substr(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos);

/// Byte offset of code point `index` in `text` (text.size() when past the end).
std::size_t Utf8Offset(std::string_view text, std::size_t index);

/// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

/// True for the characters that change how text around them is shown without being seen
/// themselves: the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
/// U+2069), the zero-width characters (U+200B to U+200D, U+2060 to U+2064) and U+FEFF. A name
/// from a stranger that holds them can pass for another ("rtl U+202E gpj.exe").
bool IsInvisibleFormatChar(char32_t ch);

/// `text` without the characters of IsInvisibleFormatChar; invalid bytes are kept.
std::string RemoveInvisibleFormatChars(std::string_view text);

/// `text` with every byte that starts no valid UTF-8 sequence replaced, by "?" unless told
/// otherwise (a name from a Latin-1 directory tree); valid text stays as it is.
std::string ReplaceInvalidUtf8(std::string_view text, std::string_view replacement = "?");

/// The byte written as two hex digits (of either case) at `at` of `text`; nothing when there
/// are no two hex digits there.
std::optional<char> HexByteAt(std::string_view text, std::size_t at);

/// The character that introduces an escaped byte in EscapeInvalidUtf8: U+FDD0, a noncharacter
/// that Unicode keeps for a program's internal use. No keyboard or input method produces it.
inline constexpr std::string_view kByteEscape = "\xEF\xB7\x90";

/// `bytes` as valid UTF-8 that UnescapeInvalidUtf8 turns back into exactly those bytes: every
/// byte that starts no valid UTF-8 sequence, and each of the three bytes of a kByteEscape that
/// the text holds itself, becomes kByteEscape and the byte's two upper-case hex digits. Valid
/// UTF-8 without kByteEscape stays as it is.
std::string EscapeInvalidUtf8(std::string_view bytes);
/// The bytes of EscapeInvalidUtf8's text: kByteEscape and two hex digits of a byte from 0x80 up
/// give that byte; every other character, a kByteEscape without them included, stays.
std::string UnescapeInvalidUtf8(std::string_view text);

/// Text safe to show on a terminal or to write to a log: every control character (C0, DEL and
/// the C1 range U+0080 to U+009F, which terminals may read as escapes) except those in `kept`,
/// every IsInvisibleFormatChar and every byte that starts no valid UTF-8 sequence becomes "?";
/// every other character stays as it is.
std::string ReplaceControlChars(std::string_view text, std::string_view kept = {});

/// Upper-case, code point by code point (g_unichar_toupper), so the result has as many code
/// points as the input; invalid bytes are kept as they are.
std::string UpperCase(std::string_view text);
/// Lower-case, code point by code point (g_unichar_tolower).
std::string LowerCase(std::string_view text);

/// Upper-/lower-case of the ASCII letters only; every other byte is kept.
std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);

/// Compares by upper-cased code points: < 0, 0 or > 0.
int CompareText(std::string_view a, std::string_view b);
/// CompareText(a, b) == 0.
bool SameText(std::string_view a, std::string_view b);
/// A key for look-ups ignoring case: two texts have the same key exactly when SameText holds
/// for them. Not meant to be shown (characters outside ASCII are coded in bytes of its own).
std::string FoldedText(std::string_view text);
/// Compares ignoring the case of ASCII letters only.
bool SameTextAscii(std::string_view a, std::string_view b);

/// When `text` begins with `prefix` ignoring case (by upper-cased code points), the number of
/// bytes of `text` that the prefix covered; otherwise nothing. The byte count is that of the
/// original text, which may differ from the prefix's own length.
std::optional<std::size_t> MatchPrefixText(std::string_view text, std::string_view prefix);

/// Remove characters <= 0x20 (blanks and control characters) at either or both ends.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

/// Windows-1252 bytes to UTF-8 (the five undefined bytes map to U+0081 etc., as Windows does).
std::string Windows1252ToUtf8(std::string_view bytes);
/// `text` as it is when it is UTF-8, else read as Windows-1252: what the system writes into its
/// settings files, so that one stray byte never makes a whole file read back as Windows-1252.
std::string Utf8OrWindows1252(std::string_view text);

/// UTF-16 bytes (no BOM) to UTF-8; a lone surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian = false);

/// UTF-8 to UTF-16LE bytes (no BOM, no terminator); invalid bytes become U+FFFD.
std::string Utf8ToUtf16LE(std::string_view text);

/// Text read from a file of unknown origin, as UTF-8: a UTF-8 BOM is dropped (bytes after it that
/// are no UTF-8 become U+FFFD), UTF-16LE/BE with a BOM is converted, valid UTF-8 is kept,
/// text that is UTF-8 but for some lines keeps its UTF-8 lines and reads only those others as
/// Windows-1252; text without any UTF-8 character is Windows-1252. The result is always valid UTF-8.
std::string DecodeToUtf8(std::string_view bytes);

/// Decimal text of `value`.
std::string IntToStr(long long value);

/// Parses a 32-bit integer: optional sign and decimal digits, or "0x"/"0X" and up to eight hex
/// digits (read as the 32-bit pattern, so "0xFFFFFFFF" is -1). Nothing else is allowed, not even
/// blanks; out of range fails.
bool TryStrToInt(std::string_view text, int& value);
/// TryStrToInt, or `defaultValue` when the text is no integer.
int StrToIntDef(std::string_view text, int defaultValue);
/// TryStrToInt, or EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
