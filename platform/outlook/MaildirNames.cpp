/*
 * Splits a message file name at its last ":2," into a unique part and a set of flag letters, kept
 * as bits of one 64-bit mask, and rebuilds the name from them. Folder names are percent-encoded
 * into directory names, or backslash-escaped for the Maildir++ layout, and decoded back.
 * FolderIdParts accepts an identifier's path only when every part is spelt exactly as
 * EncodeFolderName writes it, and JoinPath puts such parts back together. HexEncode and HexDecode
 * convert bytes to upper-case hex and back, and DeliveryTimeOf reads the leading decimal seconds
 * of a unique part.
 */
#include "platform/outlook/MaildirNames.h"

#include <charconv>

#include "platform/runtime/TempFiles.h"
#include "platform/runtime/Text.h"

namespace outlook {

namespace {

// Both UniquePartOf and FlagsOf search for this mark with rfind, so only its last occurrence
// splits a name.
constexpr std::string_view kInfoMark = ":2,";
constexpr char kHex[] = "0123456789ABCDEF";

// 26 upper-case and 26 lower-case letters use bits 0 to 51 of the 64-bit mask.
constexpr int kFlagLetters = 52;

/// What Dovecot and Courier keep in a Maildir beside cur/, new/ and tmp/: these names, and
/// those that start with one of the prefixes.
constexpr std::string_view kOtherProgramsNames[] = {
    "maildirfolder",        "maildirsize",      "subscriptions",     "dovecot-uidlist",
    "dovecot-keywords",     "dovecot-shared",   "dovecot-lda-dupes", "courierimapkeywords",
    "courierimaphieracl",   "courierimapuiddb", "courierimapacl",    "courierimapsubscribed",
    "courierpop3dsizelist",
};
constexpr std::string_view kOtherProgramsPrefixes[] = {
    "dovecot.index", "dovecot.list.index", "dovecot.mailbox.log", "dovecot-uidvalidity", "dovecot-acl"};

bool IsMaildirSubdirName(std::string_view name)
{
    return name == "cur" || name == "new" || name == "tmp";
}

/// The bit of a flag letter in MaildirFlags; -1 for anything else.
int FlagBit(char flag)
{
    // 'A' is bit 0 and 'Z' is bit 25; 'a' is bit 26 and 'z' is bit 51, so 'S' maps to 18.
    if (flag >= 'A' && flag <= 'Z') return flag - 'A';
    if (flag >= 'a' && flag <= 'z') return 26 + (flag - 'a');
    return -1;
}

// Inverse of FlagBit, valid only for bits 0 to 51.
char FlagLetter(int bit) { return static_cast<char>(bit < 26 ? 'A' + bit : 'a' + (bit - 26)); }

// Writes '%' and two upper-case hex digits, so '/' (0x2F) becomes "%2F".
void AppendEscaped(std::string& out, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

}  // namespace

bool MaildirFlags::Has(char flag) const
{
    const int bit = FlagBit(flag);
    return bit >= 0 && (bits_ & (std::uint64_t{1} << bit)) != 0;
}

void MaildirFlags::Set(char flag, bool on)
{
    const int bit = FlagBit(flag);
    if (bit < 0) return;
    if (on) {
        bits_ |= std::uint64_t{1} << bit;
    } else {
        bits_ &= ~(std::uint64_t{1} << bit);
    }
}

std::string MaildirFlags::Letters() const
{
    std::string letters;
    // Ascending bits give every upper-case letter before any lower-case one, which is ASCII order:
    // flags a, S and F yield "FSa".
    for (int bit = 0; bit < kFlagLetters; ++bit) {
        if (bits_ & (std::uint64_t{1} << bit)) letters += FlagLetter(bit);
    }
    return letters;
}

std::string MaildirName::FileName() const
{
    // Any flags are dropped from the name while hasInfo is false.
    if (!hasInfo) return unique;
    return unique + std::string(kInfoMark) + flags.Letters();
}

void MaildirName::SetFlag(char flag, bool on)
{
    // Clearing a flag also adds the info part, so "x" with SetFlag('S', false) becomes "x:2,".
    hasInfo = true;
    flags.Set(flag, on);
}

MaildirName ParseMaildirName(std::string_view fileName)
{
    MaildirName name;
    const std::string_view unique = UniquePartOf(fileName);
    name.unique = std::string(unique);
    // The unique part is shorter only when the mark was found.
    name.hasInfo = unique.size() != fileName.size();
    name.flags = FlagsOf(fileName);
    return name;
}

std::string_view UniquePartOf(std::string_view fileName)
{
    // When rfind finds nothing it returns npos, so substr keeps the whole name; "123.abc:2,FS"
    // gives "123.abc".
    return fileName.substr(0, fileName.rfind(kInfoMark));
}

MaildirFlags FlagsOf(std::string_view fileName)
{
    MaildirFlags flags;
    const auto mark = fileName.rfind(kInfoMark);
    if (mark == std::string_view::npos) return flags;
    // Set ignores anything that is not a letter, and a repeated letter sets the same bit again.
    for (const char c : fileName.substr(mark + kInfoMark.size())) flags.Set(c, true);
    return flags;
}

std::optional<std::time_t> DeliveryTimeOf(std::string_view unique)
{
    long long seconds = 0;
    const auto* end = unique.data() + unique.size();
    const auto [ptr, ec] = std::from_chars(unique.data(), end, seconds);
    // from_chars accepts a leading '-', so zero and negative values are rejected here.
    if (ec != std::errc() || ptr == unique.data() || seconds <= 0) return std::nullopt;
    // "1234.M5P9.host" gives 1234, "1234" alone is accepted, and "12x" gives nullopt.
    if (ptr != end && *ptr != '.' && *ptr != '_') return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

std::string NewUniqueName()
{
    return UniqueStamp();
}

bool IsKeptByOtherPrograms(std::string_view name)
{
    for (const std::string_view exact : kOtherProgramsNames) {
        if (name == exact) return true;
    }
    for (const std::string_view prefix : kOtherProgramsPrefixes) {
        // For a name shorter than the prefix, substr returns the whole name, which then cannot
        // compare equal.
        if (name.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

std::string EncodeFolderName(std::string_view name, bool dotSeparated)
{
    std::string out;
    // For a reserved name only the first byte is escaped, so "cur" becomes "%63ur" and no longer
    // matches.
    const bool reserved = IsMaildirSubdirName(name) || IsKeptByOtherPrograms(name);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool escape = c == '%' || c == '/' || c == '\0' || (c == '.' && (i == 0 || dotSeparated)) ||
                            (i == 0 && reserved);
        if (escape) AppendEscaped(out, c);
        else out += c;
    }
    return out;
}

std::string DecodeFolderName(std::string_view encoded)
{
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // When HexByteAt yields no byte, the '%' is copied as it stands; otherwise the two digits
        // after it are skipped.
        const auto byte = encoded[i] == '%' ? HexByteAt(encoded, i + 1) : std::nullopt;
        out += byte.value_or(encoded[i]);
        if (byte) i += 2;
    }
    return out;
}

std::string EncodePlusPlusName(std::string_view name)
{
    constexpr char kLowerHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : name) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '.' || c == '/' || c == '%' || c == '\0') {
            const auto byte = static_cast<unsigned char>(c);
            out += '\\';
            out += kLowerHex[byte >> 4];
            out += kLowerHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string DecodePlusPlusName(std::string_view escaped)
{
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        // A doubled backslash is tested first, so "\\2e" decodes to a backslash followed by "2e"
        // rather than to a '.'.
        if (c == '\\' && i + 1 < escaped.size() && escaped[i + 1] == '\\') {
            out += c;
            ++i;
            continue;
        }
        // Both "\2e" and the older "%2E" decode to a byte; an escape that does not decode is
        // copied as it stands.
        const auto byte = c == '\\' || c == '%' ? HexByteAt(escaped, i + 1) : std::nullopt;
        out += byte.value_or(c);
        if (byte) i += 2;
    }
    return out;
}

std::string HexEncode(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

std::optional<std::string> HexDecode(std::string_view hex)
{
    // An odd length cannot split into byte pairs, so it is rejected before the loop.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const std::optional<char> byte = HexByteAt(hex, i);
        if (!byte) return std::nullopt;
        out += *byte;
    }
    return out;
}

std::optional<std::vector<std::string>> FolderIdParts(std::string_view path)
{
    std::vector<std::string> parts;
    // An empty path gives zero parts, which is not the same as nullopt.
    if (path.empty()) return parts;
    for (std::size_t start = 0;;) {
        const auto slash = path.find('/', start);
        const auto part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        const bool names = !part.empty() && part != "." && part != ".." && !IsMaildirSubdirName(part) &&
                           part.find('\0') == std::string_view::npos &&
                           EncodeFolderName(DecodeFolderName(part)) == part;
        if (!names) return std::nullopt;
        parts.emplace_back(part);
        // A trailing slash leaves an empty last part, which is rejected.
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

std::string JoinPath(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& part : parts) {
        // A slash goes only between parts; an empty list gives "".
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

}  // namespace outlook
