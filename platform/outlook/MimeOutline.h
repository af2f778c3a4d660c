#pragma once
// The MIME structure of a stored message as byte offsets into its file: where each entity's
// header block, body and end lie, found by a scan of the file that reads boundaries exactly as
// GMime's parser reads them. A message with many thousands of parts is described in some tens
// of bytes a part, where GMime's tree takes kilobytes; one entity at a time is then parsed on
// its own (OutlinedMessage.h). What the scan does not model for sure (several Content-Type
// fields in one entity, a header line that is no field, nesting deeper than real mail goes, a
// header block cut by the end of the file) leaves the outline unsure, and its readers then
// parse the whole message as before.

#include <cstdint>
#include <optional>
#include <vector>

namespace outlook {

struct OutlineEntity {
    enum class Kind : std::uint8_t { leaf, multipart, message };
    enum class Text : std::uint8_t { none, plain, html, calendar, other };
    enum Flag : std::uint8_t {
        kAttachment = 1,             ///< disposition "attachment" or a file name: an attachment
        kDispositionAttachment = 2,  ///< disposition "attachment" alone
        kInDigest = 4,               ///< a part of a multipart/digest (no type means message/rfc822)
        kEmptyTail = 8,              ///< the content scanned last for it was empty
        kNoMessage = 16,             ///< an attached e-mail part with no e-mail in it
    };

    std::uint64_t headerStart = 0;  ///< first byte of its header block
    std::uint64_t bodyStart = 0;    ///< first byte after the blank line that ends it
    std::uint64_t end = 0;          ///< where its content (a multipart's epilogue) ends
    Kind kind = Kind::leaf;
    Text text = Text::none;  ///< the subtype of a text part
    std::uint8_t flags = 0;

    bool Has(Flag flag) const { return (flags & flag) != 0; }
};

/// The entities depth first: the message's own body at 0, then each part before its children.
/// The parts of an attached e-mail (Kind::message) are scanned past, not listed.
struct MimeOutline {
    std::vector<OutlineEntity> entities;
    bool sure = false;
};

/// Scans the message file `fd` (read with pread, never changed). An outline that is not sure
/// holds nothing to go by. Raises ComError when the file cannot be read.
MimeOutline ScanMimeOutline(int fd);

/// The attachments as AttachmentsOf finds them in the whole message: leaf parts with a
/// disposition "attachment" or a file name, and attached e-mails, depth first, attached e-mails
/// not entered.
std::vector<std::uint32_t> AttachmentEntities(const MimeOutline& outline);
/// The part FirstBodyPart finds: the first text part of this subtype that is no attachment.
std::optional<std::uint32_t> FirstBodyEntity(const MimeOutline& outline, OutlineEntity::Text subtype);
/// The text/calendar parts that are no attachment, in order.
std::vector<std::uint32_t> CalendarEntities(const MimeOutline& outline);

}  // namespace outlook
