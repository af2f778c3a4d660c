#pragma once
// Turns a MIME message into the values a message file holds: the first inline text and
// HTML parts become the bodies, every other leaf part an attachment, and attached
// messages (message/rfc822) attached messages, recursively.

#include "platform/outlook/msg/MsgModel.h"

#include <gmime/gmime.h>

#include <functional>
#include <optional>
#include <string>

namespace msgfile {

/// The message's content. Flags and store times are left for the caller to set.
MsgMessage ImportMimeMessage(GMimeMessage* message);

/// The message's own fields: subject, sender, recipients, message ID, date, transport headers.
MsgMessage ImportEnvelope(GMimeMessage* message);
/// A leaf part as an attachment, its bytes decoded as they are written.
MsgAttachment ImportFilePart(GMimeObject* part);
/// An attached e-mail, at `depth` attached e-mails down from the message written, as an
/// attachment (a file where it nests too deep); nothing for a part that holds no e-mail.
std::optional<MsgAttachment> ImportMessagePart(GMimeMessagePart* part, int depth);

/// The bytes of a leaf part with the transfer encoding removed.
std::string DecodedPartBytes(GMimePart* part);
/// The same bytes given to `take` piece by piece as they are decoded; false when `take`
/// returned false or the part could not be read.
bool ForEachDecodedChunk(GMimePart* part,
                         const std::function<bool(const guint8* bytes, std::size_t size)>& take);
/// The text of a leaf part as UTF-8, converted from its declared charset.
std::string PartText(GMimePart* part);

}  // namespace msgfile
