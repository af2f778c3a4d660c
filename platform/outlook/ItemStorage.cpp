// Storing an item: Save, Copy, Move, Delete and SaveAs.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/outlook/ConvertAhead.h"
#include "platform/outlook/Errors.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/MessageFiles.h"
#include "platform/runtime/FileIO.h"

#ifdef TROVANTA_HAVE_MSGFILE
#include "platform/outlook/DateConv.h"
#include "platform/outlook/OutlinedMsgFile.h"
#include "platform/outlook/msg/MsgFile.h"
#endif

namespace fs = std::filesystem;

namespace outlook {

namespace {

std::string EncodedHeaderText(const std::string& text)
{
    EnsureGMime();
    return TakeString(g_mime_utils_header_encode_text(nullptr, text.c_str(), "utf-8"));
}

/// A record for a new file in `folder` with the flags of `like`.
RecordPtr NewRecord(const MaildirName& like, const std::string& subdir)
{
    auto record = std::make_shared<MessageRecord>();
    record->name = like;
    record->name.unique = NewUniqueName();
    record->subdir = subdir;
    return record;
}

/// Moves the message file `from` into `subdir` of `folder` under `name`, never over another
/// file: a name that is taken gets a new unique part. A folder whose directories went away
/// since they were made gets them again, once.
void MoveMessageFile(const std::string& from, const FolderState& folder, const std::string& subdir,
                     MaildirName& name)
{
    bool remade = false;
    for (;;) {
        const MoveResult result =
            MoveFileNoReplace(from, folder.Dir() / "tmp", folder.Dir() / subdir / name.FileName());
        if (result == MoveResult::moved) return;
        if (result == MoveResult::targetTaken) {
            name.unique = NewUniqueName();
        } else if (remade || !NameExists(from)) {
            Fail("Cannot move \"" + from + "\": " + std::strerror(ENOENT));
        } else {
            folder.RemakeMaildir();
            remade = true;
        }
    }
}

/// The mode of a message new in `folder`, as Maildir programs (Dovecot, mutt) give it: the
/// folder directory's permissions without the execute bits, so that a private folder (0700)
/// holds private messages and one its group may read (0750) holds messages its group can read.
mode_t NewMessageMode(const FolderState& folder)
{
    return ModeOfFile(folder.Dir(), 0700) & 0666;
}

/// A message that is rewritten or copied keeps the mode of its file.
mode_t MessageModeOf(const fs::path& stored, const FolderState& folder)
{
    return ModeOfFile(stored, NewMessageMode(folder));
}

}  // namespace

void ItemImpl::ApplyPendingToMessage()
{
    if (pendingSubject_) g_mime_message_set_subject(FullMessage(), pendingSubject_->c_str(), "utf-8");
}

void ItemImpl::RenameToPendingFlags()
{
    WithStoredFile([this](const std::string& path) {
        // The flags of the file as another program may have left them, with ours on top.
        MaildirName name = record_->name;
        if (pendingUnread_ && name.HasFlag('S') == *pendingUnread_) name.SetFlag('S', !*pendingUnread_);
        const std::string subdir = name.hasInfo ? "cur" : record_->subdir;
        const std::string target = (folder_->Dir() / subdir / name.FileName()).native();
        if (target != path && ::rename(path.c_str(), target.c_str()) != 0) {
            Fail("Cannot save the item: " + std::string(std::strerror(errno)));
        }
        record_->name = std::move(name);
        record_->subdir = subdir;
    });
}

FileWriter ItemImpl::RewriteWriter(const std::string& path)
{
    if (attachmentsChanged_) {
        ApplyPendingToMessage();
        GMimeMessage* message = full_.get();
        return [message](int fd) { return WriteMessageTo(message, fd); };
    }
    // Only the Subject line changes; every other byte stays as it was, copied as it comes.
    return [path, value = EncodedHeaderText(*pendingSubject_)](int fd) {
        return WriteWithHeaderReplaced(fd, path, "Subject", value);
    };
}

void ItemImpl::RewriteStoredFile()
{
    // Written once, from the file as first found, then swapped onto the message's name as it
    // is found: a rename by another program in between is followed, an expunge is not undone.
    std::optional<MessageRewrite> rewrite;
    // Attachments listed through the outline are bound to the whole parse of the file it
    // outlined while that file is still the message's: once replaced, it cannot be opened again.
    BindAttachmentsToMessage();
    WithStoredFile([&](const std::string& path) {
        if (!rewrite) rewrite.emplace(folder_->Dir() / "tmp", RewriteWriter(path), MessageModeOf(path, *folder_));
        if (!rewrite->SwapOnto(path)) Fail("The message file \"" + path + "\" has been renamed.");
        record_->inode = rewrite->Inode();
    });
    if (context_.ahead) context_.ahead->Rewrote();
    if (!attachmentsChanged_ && full_) ApplyPendingToMessage();
    headers_.reset();
    // The outline was of the file replaced now: the new file is outlined when needed.
    outline_.reset();
    outlineSought_ = false;
}

void ItemImpl::SaveToFile()
{
    // The flags first, by a rename, then the new content over the renamed file: a run killed
    // in between leaves the message once, under its new name.
    RenameToPendingFlags();
    if (attachmentsChanged_ || pendingSubject_) RewriteStoredFile();
}

void ItemImpl::Save()
{
    CheckAlive();
    if (!folder_) {
        // An item in no folder keeps its changes in memory until it is moved into one.
        ApplyPendingToMessage();
        pendingSubject_.reset();
        attachmentsChanged_ = false;
        return;
    }
    if (unplacedCopy_) PlaceCopyIn(folder_);
    SaveToFile();
    pendingSubject_.reset();
    pendingUnread_.reset();
    attachmentsChanged_ = false;
    class_.reset();
}

ComPtr<IOutlookItem> ItemImpl::Copy()
{
    CheckAlive();
    if (!folder_) {
        ApplyPendingToMessage();
        return FromMessage(context_, ParseMessage(SerializeMessage(full_.get())));
    }
    // The copy is written where it ends up: in this folder when it is saved, else straight into
    // the folder it is moved to, so that a copy on its way never lands here. Until then it
    // reads this message's file, and reads nothing ahead that this item may want.
    ObjectContext context = context_;
    context.ahead.reset();
    return MakeCom<ItemImpl>(std::move(context), folder_, std::make_shared<MessageRecord>(*record_), UnplacedCopy{});
}

void ItemImpl::PlaceCopyIn(const FolderStatePtr& target)
{
    auto record = NewRecord(record_->name, record_->name.hasInfo ? "cur" : record_->subdir);
    target->EnsureMaildir();
    const std::string placed = target->FileOf(*record);
    WithStoredFile([&](const std::string& path) {
        WriteFileAtomicallyWith(target->Dir() / "tmp", placed, CopyOfMessage(path), MessageModeOf(path, *folder_));
    });
    record->inode = InodeOf(placed);
    folder_ = target;
    record_ = std::move(record);
    unplacedCopy_ = false;
    folder_->Append(record_);
    Register();
}

void ItemImpl::PlaceInFolder(const FolderStatePtr& target)
{
    // An item opened from a file becomes a message file of the folder.
    ApplyPendingToMessage();
    MaildirName name;
    name.SetFlag('S', !pendingUnread_.value_or(false));
    auto record = NewRecord(name, "cur");
    target->EnsureMaildir();
    GMimeMessage* message = full_.get();
    WriteFileAtomicallyWith(
        target->Dir() / "tmp", target->PathOf(*record), [message](int fd) { return WriteMessageTo(message, fd); },
        NewMessageMode(*target));
    folder_ = target;
    record_ = std::move(record);
    headers_.reset();  // read again from the file, which holds the pending changes
    pendingSubject_.reset();
    pendingUnread_.reset();
    attachmentsChanged_ = false;
    folder_->Append(record_);
    Register();
}

ComPtr<IOutlookItem> ItemImpl::MoveInto(const FolderStatePtr& target)
{
    if (target->Dir().empty()) Fail("The folder \"" + target->Path() + "\" cannot hold items.");
    // Read the target's list before the file arrives, so that the item is appended to it.
    target->Records();
    if (!folder_) {
        PlaceInFolder(target);
    } else if (unplacedCopy_) {
        PlaceCopyIn(target);
    } else if (target != folder_) {
        target->EnsureMaildir();
        const auto [name, subdir] = WithStoredFile([&](const std::string& from) {
            MaildirName moved = record_->name;
            const std::string movedSubdir = moved.hasInfo ? "cur" : record_->subdir;
            MoveMessageFile(from, *target, movedSubdir, moved);
            return std::pair(std::move(moved), movedSubdir);
        });
        folder_->Remove(record_.get());
        record_->name = name;
        record_->subdir = subdir;
        folder_ = target;
        // A copy across file systems is another file: the old inode may be another's there.
        const ino_t before = record_->inode;
        record_->inode = InodeOf(folder_->FileOf(*record_));
        folder_->Append(record_);
        // The outline, whose file may be closed and opened again by name, is made of the copy,
        // which holds the same bytes.
        if (outline_ && record_->inode != before)
            outline_ = OutlinedMessage::Open(OpenMessageFile(folder_->FileOf(*record_)));
    }
    return ComPtr<IOutlookItem>::Retain(this);
}

ComPtr<IOutlookItem> ItemImpl::Move(const ComPtr<IMAPIFolder>& folder)
{
    CheckAlive();
    if (!folder) Fail("No folder to move the item to.");
    const FolderStatePtr target = StateOf(folder);
    if (target == folder_ && !unplacedCopy_) return ComPtr<IOutlookItem>::Retain(this);
    MoveInto(target);
    return HandOver();
}

void ItemImpl::Delete()
{
    CheckAlive();
    if (!folder_ || unplacedCopy_) {
        gone_ = true;
        full_.reset();
        outline_.reset();
        return;
    }
    Store& store = folder_->OwnerStore();
    if (!store.IsDeletedItems(*folder_)) {
        MoveInto(store.DeletedItems());
        HandOver();
        return;
    }
    WithStoredFile([](const std::string& path) {
        if (::unlink(path.c_str()) != 0) Fail("Cannot delete \"" + path + "\": " + std::strerror(errno));
    });
    folder_->Remove(record_.get());
    gone_ = true;
    headers_.reset();
    full_.reset();
    outline_.reset();
    attachments_.reset();
}

void ItemImpl::SaveAs(const std::string& path, int type)
{
    SaveTo(UserFileTarget(path), type);
}

std::string ItemImpl::SaveAsNew(const FreeName& names, int type)
{
    return SaveTo(UserFileTarget(names), type);
}

std::string ItemImpl::SaveTo(const UserFileTarget& target, int type)
{
    CheckAlive();
    switch (type) {
    case olTXT:
        return WriteUserFile(target, TextFileOf(*this));
    case olHTML:
        return WriteUserFile(target, HtmlFileOf(*this));
    case olRFC822: {
        // The message as stored, byte for byte: line ends are not touched, since a part sent
        // as binary may hold line feeds that are data. A message of a folder is copied from
        // its file, never held whole.
        if (!folder_) return WriteUserFile(target, StoredBytes());
        std::string taken;
        WithStoredFile([&](const std::string& stored) { taken = CopyUserFile(stored, target); });
        return taken;
    }
    case olMSG:
#ifdef TROVANTA_HAVE_MSGFILE
        return SaveAsMessageFile(target);
#else
        Fail("Saving an item as a .msg file is not available in this build.");
#endif
    default:
        Fail("The save type " + std::to_string(type) + " is not supported.");
    }
}

#ifdef TROVANTA_HAVE_MSGFILE
std::string ItemImpl::SaveAsMessageFile(const UserFileTarget& target)
{
    MsgItemProperties props;
    props.read = !Unread();
    props.deliveryTime = ReceivedTime();
    props.creationTime = CreationTime();
    props.isPost = Class() == olPost;
    std::optional<std::string> taken = SaveConvertedAhead(target, props);
    if (!taken) {
        // A message not changed is written from the outline of its file, one part at a time.
        const std::shared_ptr<OutlinedMessage> outlined = Outline() ? outline_ : nullptr;
        GMimeMessage* message = outlined ? nullptr : FullMessage();
        taken = WriteUserFileWith(target, [&](int fd) {
            if (outlined) {
                WriteOutlinedMsgFileTo(outlined, props, fd, target.Folder().string());
            } else {
                WriteMsgFileTo(message, props, fd, target.Folder().string());
            }
            return true;
        });
    }
    if (folder_ && context_.ahead) {
        const std::filesystem::path dir = target.Folder();
        context_.ahead->PrepareNext(ConvertAhead::Kind::messageFile, folder_, dir.empty() ? "." : dir.string());
    }
    return *taken;
}

std::optional<std::string> ItemImpl::SaveConvertedAhead(const UserFileTarget& target,
                                                        const MsgItemProperties& props)
{
    // Only the message as stored was converted: an item with changes of its own is not.
    if (!folder_ || !context_.ahead || pendingSubject_ || pendingUnread_ || attachmentsChanged_)
        return std::nullopt;
    UniqueFd converted = context_.ahead->TakeFile(record_->name.unique, folder_->FileOf(*record_), props);
    if (converted.Get() < 0) return std::nullopt;
    try {
        return PlaceUnnamedUserFile(std::move(converted), target);
    } catch (const ComError&) {
        return std::nullopt;  // converted again in place, which reports what fails
    }
}
#endif

}  // namespace outlook
