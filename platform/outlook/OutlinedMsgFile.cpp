/*
 * Turns an outlined stored message into .msg content for WriteMsgContentTo. The envelope is parsed
 * from the header block alone, and PlanOf walks the outline once to pick the entity indexes of the
 * bodies and the attachments. Both bodies are read up front. Attachments go out as a count plus a
 * callback that fetches and imports one part per call, and that callback's copy of the shared
 * pointer keeps the message alive as long as the callback exists.
 */
#include "platform/outlook/OutlinedMsgFile.h"

#ifdef TROVANTA_HAVE_MSGFILE

#include <optional>
#include <vector>

#include "platform/outlook/Errors.h"
#include "platform/outlook/Mime.h"
#include "platform/outlook/msg/MsgMimeImport.h"

namespace outlook {

namespace {

/// Which entities become what in the message file, as ImportMimeMessage walks the whole
/// message: the first inline plain and HTML text parts are the bodies, every other part and
/// every attached e-mail an attachment.
struct MsgPlan {
    // Entity indexes of the chosen bodies; one left empty makes BodyOf return an empty string.
    std::optional<std::uint32_t> plain, html;
    std::vector<std::uint32_t> attachments;
};

bool TakeAsBody(std::optional<std::uint32_t>& body, const OutlineEntity& entity, OutlineEntity::Text text,
                std::uint32_t index)
{
    // The first qualifying part wins: once `body` is set, or the text kind differs, or the part is
    // marked as an attachment, the part is left for the next check.
    if (body || entity.text != text || entity.Has(OutlineEntity::kDispositionAttachment)) return false;
    body = index;
    return true;
}

MsgPlan PlanOf(const MimeOutline& outline)
{
    MsgPlan plan;
    for (std::uint32_t i = 0; i < outline.entities.size(); ++i) {
        const OutlineEntity& entity = outline.entities[i];
        // Attached e-mails never become bodies, and one flagged kNoMessage is dropped entirely.
        if (entity.kind == OutlineEntity::Kind::message) {
            if (!entity.Has(OutlineEntity::kNoMessage)) plan.attachments.push_back(i);
        } else if (entity.kind == OutlineEntity::Kind::leaf &&
                   !TakeAsBody(plan.plain, entity, OutlineEntity::Text::plain, i) &&
                   !TakeAsBody(plan.html, entity, OutlineEntity::Text::html, i)) {
            // A leaf taken by neither body lands here: leaves plain, HTML, plain at indexes 1, 2
            // and 3 give plain 1, html 2 and attachments [3].
            plan.attachments.push_back(i);
        }
    }
    return plan;
}

std::string BodyOf(OutlinedMessage& message, const std::optional<std::uint32_t>& index)
{
    if (!index) return {};
    const auto part = message.Part(*index);
    return msgfile::PartText(GMIME_PART(part.get()));
}

msgfile::MsgAttachment AttachmentOf(OutlinedMessage& message, std::uint32_t index)
{
    const auto part = message.Part(index);
    if (!GMIME_IS_MESSAGE_PART(part.get())) return msgfile::ImportFilePart(part.get());
    auto attachment = msgfile::ImportMessagePart(GMIME_MESSAGE_PART(part.get()), 0);
    // A failed import throws through Fail rather than yielding an empty attachment.
    if (!attachment) Fail("An attached e-mail of the message cannot be read.");
    return std::move(*attachment);
}

}  // namespace

void WriteOutlinedMsgFileTo(const std::shared_ptr<OutlinedMessage>& message, const MsgItemProperties& props,
                            int fd, const std::string& path)
{
    const auto envelope = ParseMessage(message->HeaderBlock());
    msgfile::MsgMessage content = msgfile::ImportEnvelope(envelope.get());
    MsgPlan plan = PlanOf(message->Outline());
    content.body = BodyOf(*message, plan.plain);
    content.htmlBody = BodyOf(*message, plan.html);
    content.attachmentSource.count = static_cast<std::uint32_t>(plan.attachments.size());
    // list.at throws std::out_of_range for an index at or beyond count.
    content.attachmentSource.make = [message, list = std::move(plan.attachments)](std::uint32_t index) {
        return AttachmentOf(*message, list.at(index));
    };
    WriteMsgContentTo(std::move(content), props, fd, path);
}

}  // namespace outlook

#endif
