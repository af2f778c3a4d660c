// Placeholders of the masks, file-name cleaning and the text routines that tidy names and
// addresses.

#include "engine/MaskExpansion.h"

#include <fmt/printf.h>

#include <algorithm>

#include "engine/EmailProcessor.h"
#include "jobs/FileTools.h"
#include "jobs/StrTools.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Text.h"

namespace {

// U+00FF as UTF-8: the one character above 127 that a file name may not hold.
constexpr std::string_view kYDiaeresis = "\xC3\xBF";

bool IsBlank(const std::string& s) { return Trim(s).empty(); }

/// Replaces every non-overlapping `from` by `to`, scanning once from left to right.
std::string ReplaceAllOnce(const std::string& s, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t pos = 0;
    // After a hit, the scan resumes past the replaced text, and the output is never scanned again:
    // "aaa" with "aa" becoming "a" gives "aa". CollapseBlanks repeats the call for this reason.
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out += to;
    }
    out.append(s, pos);
    return out;
}

/// Removes the characters that may not stand in a file name; other bytes stay as they are.
std::string RemoveInvalidChars(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // U+00FF is two bytes; the extra ++i and the loop's own step skip both of them.
        if (s.compare(i, kYDiaeresis.size(), kYDiaeresis) == 0) {
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        // Only ASCII bytes are checked, so the bytes of other UTF-8 characters pass unchanged.
        if (c < 0x80 && !IsValidFileNameChar(c)) continue;
        out += s[i];
    }
    return out;
}

/// Collapses blanks until no two stand in a row.
std::string CollapseBlanks(std::string s)
{
    while (s.find("  ") != std::string::npos) s = ReplaceAllOnce(s, "  ", " ");
    return s;
}

/// Drops what the file system would drop or misread at the end of a name: dots and blanks.
/// So "." and ".." never reach it as names.
std::string DropTrailingDotsAndBlanks(std::string s)
{
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    return s;
}

// The precision pads with zeros: 7 with "%.4d" gives "0007", and an unset date gives "0000".
std::string Pad(const char* format, int value) { return fmt::sprintf(format, value); }

/// Longer "extensions" are text after a dot (a subject's "v1.2 release ..."), not a file type.
constexpr std::size_t kMaxFileTypeBytes = 16;

bool IsFileType(std::string_view Ext)
{
    // ".pdf" passes; ". release notes" fails because of its blanks.
    return Ext.size() <= kMaxFileTypeBytes && Ext.find(' ') == std::string_view::npos;
}

/// The start of Text in at most MaxBytes bytes, without dots and blanks at its new end.
std::string CutName(std::string_view Text, std::size_t MaxBytes)
{
    return DropTrailingDotsAndBlanks(Utf8CutBytes(Text, MaxBytes));
}

}  // namespace

bool IsValidFileNameChar(char32_t Ch)
{
    // Control characters 0 to 31 are invalid; 0xFF here is the code point U+00FF, which
    // RemoveInvalidChars matches by its two UTF-8 bytes.
    if (Ch <= 31) return false;
    switch (Ch) {
        case '"': case '*': case '/': case ':': case '<':
        case '>': case '?': case '\\': case '|': case 0xFF:
            return false;
        default:
            return true;
    }
}

void CheckPathLength(const std::string& Path)
{
    // The whole path is counted in code points, but each "/"-part in bytes. Because of start <=
    // size, an empty last part after a trailing "/" is visited too, and the loop ends at size + 1.
    if (Utf8Length(Path) >= MaxPathChars) throw Exception(PathTooLongMessage);
    std::size_t start = 0;
    while (start <= Path.size()) {
        std::size_t end = Path.find('/', start);
        if (end == std::string::npos) end = Path.size();
        if (end - start > MaxNameBytes) throw Exception(PathTooLongMessage);
        start = end + 1;
    }
}

std::string FitNamePart(std::string_view Base, std::string_view Middle, std::string_view Ext,
                        std::size_t MaxBytes)
{
    // It fits: the parts are joined unchanged.
    if (Base.size() + Middle.size() + Ext.size() <= MaxBytes) {
        return std::string(Base).append(Middle).append(Ext);
    }
    const std::size_t tail = Middle.size() + Ext.size();
    // Base of 300 bytes, Middle " - 2" and Ext ".pdf" with MaxBytes 255 give a tail of 8, so Base
    // is cut to at most 247 bytes. A Base that becomes empty (only dots and blanks) falls through.
    if (IsFileType(Ext) && tail < MaxBytes) {
        const std::string base = CutName(Base, MaxBytes - tail);
        if (!base.empty()) return base + std::string(Middle) + std::string(Ext);
    }
    // The min keeps the subtraction from wrapping when Middle alone is longer than MaxBytes. Base
    // is cut to make room for Middle, and the final cut then shortens the end of Ext.
    const std::string head =
        CutName(Base, MaxBytes - std::min(Middle.size(), MaxBytes)) + std::string(Middle);
    std::string name = CutName(head + std::string(Ext), MaxBytes);
    return name.empty() ? std::string(EmptyFileNamePart) : name;
}

std::string CleanFileName(const std::string& Name)
{
    // The second Trim is needed because removing characters can leave blanks at either end.
    std::string s = Trim(RemoveInvalidChars(RemoveInvisibleFormatChars(Trim(Name))));
    s = DropTrailingDotsAndBlanks(CollapseBlanks(std::move(s)));
    if (s.empty()) s = EmptyFileNamePart;
    // A part of 260 code points or more raises instead of being shortened. A shorter part of more
    // than 255 bytes, such as 200 three-byte characters (600 bytes), is shortened.
    if (Utf8Length(s) >= MaxPathChars) throw Exception(PathTooLongMessage);
    if (s.size() > MaxNameBytes) {
        const std::string ext = ExtractExtension(s);
        // The extension starts at the last dot; FitNamePart keeps it whole only when it passes
        // IsFileType.
        s = FitNamePart(std::string_view(s).substr(0, s.size() - ext.size()), "", ext);
    }
    return s;
}

std::string CleanFilePath(const std::string& Path)
{
    std::string result;
    std::string rest = Path;
    std::string part;
    bool first = true;
    while (!rest.empty()) {
        FetchToken(rest, '\\', part);
        // first stays true while parts are skipped, so only the empty parts before the first real
        // part vanish; later empty parts go through CleanFileName and become "NA".
        if (first && part.empty()) continue;  // leading backslashes vanish
        if (!first) result += '\\';
        result += CleanFileName(part);
        first = false;
    }
    return result;
}

std::string RemoveQuotes(const std::string& S)
{
    // Both ends must hold the same quote; a lone quote character is kept, since the size must be
    // at least 2.
    if (S.size() >= 2 && S.front() == S.back() && (S.front() == '"' || S.front() == '\'')) {
        return S.substr(1, S.size() - 2);
    }
    return S;
}

std::string NormalizeSmtpAddress(const std::string& Value, const std::string& Fallback)
{
    std::string s = Value;
    for (const char cut : {' ', '\t', ';'}) s = s.substr(0, s.find(cut));
    std::string local;
    FetchToken(s, '@', local);
    const std::string& domain = s;
    const std::size_t dot = domain.find('.');
    if (!local.empty() && dot != std::string::npos && dot >= 1 && domain.find('@') == std::string::npos) {
        return RemoveQuotes(local + "@" + domain);
    }
    return Fallback;
}

std::string ValueOrNA(const std::string& Value) { return IsBlank(Value) ? EmptyPlaceholder : Value; }

std::string JoinMaskPath(const std::string& Dir, const std::string& Name)
{
    // An empty Dir becomes "\", so back() always has a character to read.
    std::string result = Dir.empty() ? "\\" : Dir;
    if (result.back() != '\\') result += '\\';
    // ("A", "\B\") gives "A\B\".
    result += (!Name.empty() && Name.front() == '\\') ? Name.substr(1) : Name;
    return result;
}

std::string MaskPathToFileSystem(const std::string& CleanPath)
{
    std::string out = CleanPath;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string ExtractNamePart(const std::string& FileName)
{
    // ":" separates too, so a drive prefix goes: "C:x.txt" gives "x.txt".
    const std::size_t sep = FileName.find_last_of("\\/:");
    return sep == std::string::npos ? FileName : FileName.substr(sep + 1);
}

std::string ExtractExtension(const std::string& FileName)
{
    const std::size_t sep = FileName.find_last_of("\\/:");
    const std::size_t dot = FileName.rfind('.');
    // A dot before the last separator belongs to a folder: "a.b\c" gives "". "Report.final.pdf"
    // gives ".pdf".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return FileName.substr(dot);
}

namespace {

/// The values of the placeholders for one expansion.
struct MaskValues {
    // Item date fields stay 0 when the item has no date, so [T] gives "00000000".
    int iy = 0, im = 0, id = 0;  // item date
    int cy = 0, cm = 0, cd = 0;  // current date
    std::string base, ext;       // of the attachment's name
};

/// Tidies an expanded mask: trimmed, blanks around "\" removed, no empty folder levels.
std::string TidyExpanded(const std::string& text)
{
    std::string s = ReplaceAllOnce(Trim(text), "  ", " ");
    s = ReplaceAllOnce(s, " \\", "\\");
    s = ReplaceAllOnce(s, "\\ ", "\\");
    // Erasing one "\" of each pair until none is left turns any run into one: "a\\\b" gives "a\b".
    // Empty folder levels, such as those from [O] with an empty folder path, go this way.
    for (std::size_t pos; (pos = s.find("\\\\")) != std::string::npos;) s.erase(pos, 1);
    return s;
}

}  // namespace

std::string TEmailProcessor::ExpandMask(const std::string& Mask, const std::string& FileName) const
{
    MaskValues v;
    DecodeDate(FNow, v.cy, v.cm, v.cd);
    if (FItemDate != 0) DecodeDate(FItemDate, v.iy, v.im, v.id);
    v.ext = ExtractExtension(FileName);
    // "a.tar.gz" gives base "a.tar" and ext "gz"; the dot is kept in neither.
    v.base = FileName.substr(0, FileName.size() - v.ext.size());
    if (!v.ext.empty()) v.ext.erase(0, 1);

    const auto value = [&](const std::string& token, std::string& result) {
        const std::string t = AsciiUpperCase(token);
        if (t == "SN") result += ValueOrNA(FSenderName);
        else if (t == "SE") result += ValueOrNA(FSenderAddress);
        else if (t == "RN") result += ValueOrNA(FRecipientName);
        else if (t == "RE") result += ValueOrNA(FRecipientAddress);
        else if (t == "B") result += ValueOrNA(Trim(Utf8Cut(FSubject, 64)));
        else if (t == "BX") result += ValueOrNA(Trim(Utf8Cut(FSubjectNoPrefix, 64)));
        else if (t == "T") result += fmt::sprintf("%.4d%.2d%.2d", v.iy, v.im, v.id);
        else if (t == "Y") result += Pad("%.4d", v.iy);
        else if (t == "M") result += Pad("%.2d", v.im);
        else if (t == "D") result += Pad("%.2d", v.id);
        else if (t == "C") result += fmt::sprintf("%.4d%.2d%.2d", v.cy, v.cm, v.cd);
        else if (t == "CY") result += Pad("%.4d", v.cy);
        else if (t == "CM") result += Pad("%.2d", v.cm);
        else if (t == "CD") result += Pad("%.2d", v.cd);
        else if (t == "U") result += ValueOrNA(FOutlookUser);
        else if (t == "W") result += ValueOrNA(FWindowsUser);
        else if (t == "O") result = JoinMaskPath(result, "\\" + FFolderPath + "\\");
        else if (t == "OR") result = JoinMaskPath(result, "\\" + FFolderPathRel + "\\");
        else if (t == "FE") result += FileName;
        else if (t == "F") result += ValueOrNA(v.base);
        else if (t == "E") result += ValueOrNA(v.ext);
        else if (t == "F1") result += ValueOrNA(Utf8Cut(v.base, 1));
        else if (t == "E1") result += ValueOrNA(Utf8Cut(v.ext, 1));
        else if (t == "ME") result += ValueOrNA(FMyAddress);
        else if (t == "MN") result += ValueOrNA(FMyName);
        else if (t == "NE") result += ValueOrNA(FOtherAddress);
        else if (t == "NN") result += ValueOrNA(FOtherName);
        else result += "[" + token + "]";
    };

    std::string result;
    std::string rest = Mask;
    // Each pass copies the text before "[" and takes the token up to the next "]". So "[a[b]"
    // gives the token "a[b", and "[F].[E]" with "a.txt" gives "a.txt".
    for (std::size_t open; (open = rest.find('[')) != std::string::npos;) {
        result.append(rest, 0, open);
        rest.erase(0, open + 1);
        const std::size_t close = rest.find(']');
        // An unclosed "[" is kept as text, and the rest follows it unchanged at the end.
        if (close == std::string::npos) {
            result += '[';
            break;
        }
        value(rest.substr(0, close), result);
        rest.erase(0, close + 1);
    }
    return TidyExpanded(result + rest);
}
