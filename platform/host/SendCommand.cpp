#include "platform/host/SendCommand.h"

#include "platform/outlook/MaildirNames.h"
#include "platform/outlook/Objects.h"

namespace host {

namespace {

/// The sent items of the store that the item lies in, so that mail sent from a second store
/// stays in it; the default store's for an item in no folder (one opened from a file).
ComPtr<outlook::IMAPIFolder> SentItemsOf(MailClient& client, const ComPtr<outlook::IOutlookItem>& item)
{
    const ComPtr<outlook::IOutlookObject> parent = item->Parent();
    if (!parent || parent->Class() != outlook::olFolder)
        return client.Session().GetDefaultFolder(outlook::olFolderSentMail);
    const auto folder = parent.As<outlook::IMAPIFolder>();
    const auto sent = outlook::StateOf(folder)->OwnerStore().TopLevelFolder(outlook::kSentItemsNames);
    return client.Session().GetFolderFromID(outlook::HexEncode(sent->Path()), folder->StoreID());
}

}  // namespace

SendResult SendItem(MailClient& client, const ComPtr<outlook::IOutlookItem>& item)
{
    item->Parent();  // an item that was moved or deleted raises here, before a handler sees it
    if (client.Host().RaiseItemSend(item)) return SendResult::Cancelled;
    item->Save();
    item->Move(SentItemsOf(client, item));
    return SendResult::Sent;
}

}  // namespace host
