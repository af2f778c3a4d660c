#pragma once
// A message file (.msg) written from a stored message read through its outline: the envelope
// from its header block, the bodies from their parts, and each attachment parsed alone only
// while the writer writes it. The file is the one WriteMsgFileTo makes from the whole parse.

#include <memory>
#include <string>

#include "platform/outlook/OutlinedMessage.h"
#include "platform/outlook/msg/MsgFile.h"

namespace outlook {

/// Writes the message file of `message` with `props` into `fd` as WriteMsgFileTo does; `path`
/// names it in errors. Throws Exception on failure.
void WriteOutlinedMsgFileTo(const std::shared_ptr<OutlinedMessage>& message, const MsgItemProperties& props,
                            int fd, const std::string& path);

}  // namespace outlook
