/*
 * Gives one view of a message's attachments. When attachmentSource has a make, its count and the
 * attachments it makes are used and the attachments vector is ignored.
 */
#include "platform/outlook/msg/MsgModel.h"

namespace msgfile {

std::uint32_t AttachmentCount(const MsgMessage& message)
{
    if (message.attachmentSource.make) return message.attachmentSource.count;
    return static_cast<std::uint32_t>(message.attachments.size());
}

void ForEachAttachment(const MsgMessage& message,
                       const std::function<void(const MsgAttachment& attachment, std::uint32_t index)>& take)
{
    const std::uint32_t count = AttachmentCount(message);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each attachment made here is a temporary that lives only for the take call.
        if (message.attachmentSource.make) {
            take(message.attachmentSource.make(i), i);
        } else {
            take(message.attachments[i], i);
        }
    }
}

}  // namespace msgfile
