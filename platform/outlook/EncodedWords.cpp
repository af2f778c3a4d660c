/*
 * Rewrites base64 encoded words of header text into Q encoded words, then hands the text to
 * GMime's decoders for unstructured text, address lists and Content-Type or Content-Disposition
 * parameters. Raw values come from an object's header list: either the last field of a name, or
 * each such field in turn. Each value is unfolded, rewritten by WithJoinableEncodedWords and
 * parsed from that rewritten copy. An address list that GMime cannot parse, or one with a
 * backslash outside quotes, is split by hand at its top-level commas into mailboxes. A file name
 * is looked for in the disposition first and in the type only after that.
 */
#include "platform/outlook/EncodedWords.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/outlook/ContentDecoder.h"

namespace outlook {

namespace {

/// The parts of an encoded word "=?charset?E?text?=" found at some place of a header.
struct EncodedWord {
    // Everything between "=?" and the next "?", so a language suffix stays part of it.
    std::string_view charset;  // with its language ("utf-8*de"), when one is given
    // The one byte between the second and third "?". It is not checked here, and only 'B' or 'b'
    // words are rewritten.
    char encoding = 0;
    std::string_view text;
    // Counted from the "=" of "=?" through the closing "?=". For "=?utf-8?b?w6Q=?=" at 0, the text
    // ends at 14 and the size is 16, so the caller can step past the whole word.
    std::size_t size = 0;  // of the whole word
};

bool IsWordByte(char c)
{
    // Printable ASCII without space and "?". A word holding a blank, a control byte or a byte
    // above 0x7e is not taken as a word.
    return c > ' ' && c < 0x7f && c != '?';
}

/// The encoded word at `at` ("=?" already seen there); none when the bytes make no word.
std::optional<EncodedWord> EncodedWordAt(std::string_view raw, std::size_t at)
{
    std::size_t pos = at + 2;
    const std::size_t charsetEnd = raw.find('?', pos);
    // The charset must be non-empty, and two more bytes must follow its "?" so that raw[charsetEnd
    // + 2] below stays inside the view.
    if (charsetEnd == std::string_view::npos || charsetEnd == pos || charsetEnd + 2 >= raw.size())
        return std::nullopt;
    // Requiring "?" right after the encoding byte makes the encoding exactly one byte long.
    if (raw[charsetEnd + 2] != '?') return std::nullopt;
    EncodedWord word{raw.substr(pos, charsetEnd - pos), raw[charsetEnd + 1], {}, 0};
    pos = charsetEnd + 3;
    // The text ends at the first "?=" after the third "?"; an empty text is accepted.
    const std::size_t textEnd = raw.find("?=", pos);
    if (textEnd == std::string_view::npos) return std::nullopt;
    word.text = raw.substr(pos, textEnd - pos);
    word.size = textEnd + 2 - at;
    for (const char c : word.charset) {
        if (!IsWordByte(c)) return std::nullopt;
    }
    for (const char c : word.text) {
        if (!IsWordByte(c)) return std::nullopt;
    }
    return word;
}

std::string Base64Bytes(std::string_view text)
{
    // Padding and anything after the first "=" are dropped, then the length is padded back to a
    // multiple of four. "w6Q" gets one "=", "w6TDtg" gets two, and a text already of such a length
    // gets none.
    std::string padded(text.substr(0, text.find('=')));
    padded.append((4 - padded.size() % 4) % 4, '=');
    // The buffer is sized for the largest output, then cut to the byte count that the single Step
    // reports.
    std::string out(Base64Decoder::MaxOutput(padded.size()), '\0');
    Base64Decoder decoder;
    const std::size_t size = decoder.Step(reinterpret_cast<const unsigned char*>(padded.data()),
                                          padded.size(), reinterpret_cast<unsigned char*>(out.data()));
    out.resize(size);
    return out;
}

std::string AsQWord(const EncodedWord& word)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "=?" + std::string(word.charset) + "?Q?";
    for (const char c : Base64Bytes(word.text)) {
        const auto byte = static_cast<unsigned char>(c);
        // Only letters and digits stay literal. Every other byte, including space, "_", "=", "?"
        // and non-ASCII, becomes "=" and two upper-case hex digits, so "w6Q=" (bytes C3 A4)
        // becomes "=C3=A4".
        if (std::isalnum(byte)) {
            out += c;
        } else {
            out += '=';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out + "?=";
}

/// Calls `visit` with the raw value of every header field of this name, in order.
template <class Visit>
void ForEachRawValue(GMimeObject* object, const char* name, Visit&& visit)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    // A missing header list counts as no fields.
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        const char* raw = g_mime_header_get_raw_value(header);
        // Names compare ASCII case-insensitively; a field without a raw value is skipped.
        if (raw && g_ascii_strcasecmp(g_mime_header_get_name(header), name) == 0)
            visit(std::string_view(raw));
    }
}

std::optional<std::string> LastRawValue(GMimeObject* object, const char* name)
{
    std::optional<std::string> last;
    // Each match overwrites the one before, so the last field wins; nullopt when none matches.
    ForEachRawValue(object, name, [&last](std::string_view raw) { last = std::string(raw); });
    return last;
}

std::string Unfolded(std::string_view raw)
{
    // The copy gives GMime a NUL-terminated string.
    return TakeString(g_mime_utils_header_unfold(std::string(raw).c_str()));
}

/// The parameter of a Content-Disposition or Content-Type field read from its raw text.
std::optional<std::string> ParameterOfField(GMimeObject* part, const char* field, const char* parameter)
{
    const auto raw = LastRawValue(part, field);
    if (!raw) return std::nullopt;
    // Any field name other than Content-Type is parsed as a disposition.
    const bool isType = g_ascii_strcasecmp(field, "Content-Type") == 0;
    const char* value = nullptr;
    if (raw->find("=?") == std::string::npos) {
        // Nothing to join: the value as GMime parsed it.
        value = isType ? g_mime_object_get_content_type_parameter(part, parameter)
                       : g_mime_object_get_content_disposition_parameter(part, parameter);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    const std::string text = WithJoinableEncodedWords(Unfolded(*raw));
    if (isType) {
        auto type = GObjectPtr<GMimeContentType>::Adopt(g_mime_content_type_parse(nullptr, text.c_str()));
        if (type) value = g_mime_content_type_get_parameter(type.get(), parameter);
        // The parameter text belongs to `type`. It is copied into the returned string before
        // `type` is released at the return.
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    auto disposition =
        GObjectPtr<GMimeContentDisposition>::Adopt(g_mime_content_disposition_parse(nullptr, text.c_str()));
    if (disposition) value = g_mime_content_disposition_get_parameter(disposition.get(), parameter);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string_view Trimmed(std::string_view text)
{
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    // Trims space, tab, CR and LF from both ends; a text of only those gives an empty view.
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

/// The items of an address list: split at the commas outside quotes and angle brackets.
std::vector<std::string_view> AddressItems(std::string_view text)
{
    std::vector<std::string_view> items;
    bool quoted = false;
    int angle = 0;
    std::size_t start = 0;
    // Running one step past the end, where c reads as ",", closes the last item like any other.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ',';
        // A quote preceded by a backslash does not toggle. A "<" or ">" inside quotes, and a ">"
        // with no open "<", change no depth.
        if (c == '"' && (i == 0 || text[i - 1] != '\\')) quoted = !quoted;
        if (!quoted && c == '<') ++angle;
        if (!quoted && c == '>' && angle > 0) --angle;
        if (c != ',' || quoted || angle > 0) continue;
        // Blank items from ",," or a trailing comma are dropped, and the views point into `text`.
        // For example, `"Doe, J" <a@b>, c@d` yields `"Doe, J" <a@b>` and `c@d`.
        if (const auto item = Trimmed(text.substr(start, i - start)); !item.empty()) items.push_back(item);
        start = i + 1;
    }
    return items;
}

/// Whether a backslash stands outside a quoted string, where GMime drops the address it is in
/// and every one after it.
bool HasBareBackslash(std::string_view text)
{
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] != '\\') continue;
        if (!quoted) return true;
        // Inside quotes, a backslash and the byte after it are skipped together, so an escaped
        // quote does not end the quoted string.
        ++i;  // a quoted pair
    }
    return false;
}

/// One item of a list GMime refused, as a mailbox; nullptr for an item that names no address.
InternetAddress* LenientMailbox(std::string_view item)
{
    std::string name;
    std::string_view address = item;
    // Only an item ending in ">" splits at its last "<": "Ann <a@b>" gives the name "Ann" and the
    // address "a@b". Otherwise the whole item is the address, with an empty name.
    if (const auto open = item.rfind('<'); open != std::string_view::npos && item.back() == '>') {
        address = Trimmed(item.substr(open + 1, item.size() - open - 2));
        std::string phrase(Trimmed(item.substr(0, open)));
        // One pair of outer quotes is stripped before the phrase is rewritten and decoded.
        if (phrase.size() >= 2 && phrase.front() == '"' && phrase.back() == '"')
            phrase = phrase.substr(1, phrase.size() - 2);
        name =
            TakeString(g_mime_utils_header_decode_phrase(nullptr, WithJoinableEncodedWords(phrase).c_str()));
    }
    // An item without "@" yields no mailbox, so "Ann" alone is dropped by the caller.
    if (address.find('@') == std::string_view::npos) return nullptr;
    return internet_address_mailbox_new(name.c_str(), std::string(address).c_str());
}

GObjectPtr<InternetAddressList> LenientAddressList(std::string_view text)
{
    auto list = GObjectPtr<InternetAddressList>::Adopt(internet_address_list_new());
    for (const auto item : AddressItems(text)) {
        if (auto mailbox = GObjectPtr<InternetAddress>::Adopt(LenientMailbox(item))) {
            internet_address_list_add(list.get(), mailbox.get());
        }
    }
    return list;
}

}  // namespace

GObjectPtr<InternetAddressList> ParsedAddressList(std::string_view raw)
{
    const std::string text = WithJoinableEncodedWords(Unfolded(raw));
    auto list = GObjectPtr<InternetAddressList>::Adopt(internet_address_list_parse(nullptr, text.c_str()));
    // GMime's own result is kept only when it parsed and no backslash stands outside quotes.
    // Otherwise the same rewritten text is read item by item.
    return list && !HasBareBackslash(text) ? std::move(list) : LenientAddressList(text);
}

std::string DecodedHeaderText(std::string_view raw)
{
    return TakeString(
        g_mime_utils_header_decode_text(nullptr, WithJoinableEncodedWords(Unfolded(raw)).c_str()));
}

std::string DecodedHeaderOf(GMimeObject* object, const char* name)
{
    const auto raw = LastRawValue(object, name);
    return raw ? DecodedHeaderText(*raw) : std::string();
}

GObjectPtr<InternetAddressList> AddressesOfField(GMimeObject* object, const char* name)
{
    auto all = GObjectPtr<InternetAddressList>::Adopt(internet_address_list_new());
    // The fields are read in header order, and their addresses are appended into one list.
    ForEachRawValue(object, name, [&all](std::string_view raw) {
        internet_address_list_append(all.get(), ParsedAddressList(raw).get());
    });
    return all;
}

std::optional<std::string> DecodedFileName(GMimeObject* part)
{
    // The type's "name" is read only when the disposition has no "filename" or there is no
    // disposition field.
    if (auto name = ParameterOfField(part, "Content-Disposition", "filename")) return name;
    return ParameterOfField(part, "Content-Type", "name");
}

std::string WithJoinableEncodedWords(std::string_view raw)
{
    std::size_t at = raw.find("=?");
    // Text with no "=?" is returned unchanged, without scanning.
    if (at == std::string_view::npos) return std::string(raw);
    std::string out;
    // `copied` marks how much of raw is already in out. Text between rewritten words is copied
    // only when the next rewrite or the final append reaches it.
    std::size_t copied = 0;
    for (; at != std::string_view::npos; at = raw.find("=?", at)) {
        const auto word = EncodedWordAt(raw, at);
        if (!word) {
            // Not a word: the search resumes right after this "=?".
            at += 2;
            continue;
        }
        // Q words, and words of any other encoding, stay as they are. For "Re: =?utf-8?B?w6Q=?="
        // the output is "Re: =?utf-8?Q?=C3=A4?=".
        if (word->encoding == 'B' || word->encoding == 'b') {
            out.append(raw.substr(copied, at - copied)).append(AsQWord(*word));
            copied = at + word->size;
        }
        // Skipping the whole word keeps an "=?" inside its text from being read as another word.
        at += word->size;
    }
    return out.append(raw.substr(copied));
}

}  // namespace outlook
