#pragma once
// Encoded words in header fields ("=?charset?B?...?="): GMime joins adjacent words of one
// charset by joining their base64 text, which ends at the first word's padding, so
// "=?utf-8?b?w6TDtg==?= =?utf-8?b?w6TDtg==?=" would read "äö" instead of "äöäö". Every header
// the system decodes passes through here first.

#include <gmime/gmime.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/outlook/GLibPtr.h"

namespace outlook {

/// The header text with every base64 encoded word written as the same word in the Q encoding,
/// which adjacent words are joined in byte by byte; everything else is kept as it is. A base64
/// text without its padding is read as if it had it.
std::string WithJoinableEncodedWords(std::string_view raw);

/// Unstructured header text (a subject) with its encoded words decoded and joined.
std::string DecodedHeaderText(std::string_view raw);

/// The text of the last header field of this name of a parsed object, decoded; "" when none.
std::string DecodedHeaderOf(GMimeObject* object, const char* name);

/// The addresses of an address field's raw text, their names decoded. A list that GMime
/// cannot read (a backslash in a local part, as in "Evil <..\\..\\x@evil.com>") is read
/// item by item: a name before "<address>", or a bare address.
GObjectPtr<InternetAddressList> ParsedAddressList(std::string_view raw);

/// The addresses of every header field of this name of a parsed object, their names decoded.
GObjectPtr<InternetAddressList> AddressesOfField(GMimeObject* object, const char* name);

/// A part's file name (the "filename" of its disposition, else the "name" of its type) with
/// its encoded words decoded; nullopt when it has none.
std::optional<std::string> DecodedFileName(GMimeObject* part);

}  // namespace outlook
