#pragma once
// The mail client's "Send" command. This mail client has no mail transport: a sent item ends
// in the sent items of the store it was written in ("Sent Items", else "Sent" or "Sent Messages"
// as other mail programs name it), as it would after a real send.

#include "platform/host/MailClient.h"

namespace host {

enum class SendResult { Sent, Cancelled };

/// Raises the item-send event for `item`. Unless a handler cancelled the send, stores the
/// item with the changes the handlers made and moves it to the sent items (a "Sent Items"
/// folder is created when the store has none). A handler that fails stops the send; its error passes on,
/// as does the error of an item that was moved or deleted (no handler runs for it).
SendResult SendItem(MailClient& client, const ComPtr<outlook::IOutlookItem>& item);

}  // namespace host
