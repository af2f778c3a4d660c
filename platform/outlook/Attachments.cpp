// Attachments of an item: the list read from the whole message, deletes and additions
// made in memory and written at the item's Save.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/outlook/Errors.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/MessageFiles.h"

#ifdef TROVANTA_HAVE_MSGFILE
#include "platform/outlook/msg/MsgFile.h"
#endif

namespace outlook {

namespace {

// Chooses, in order, a non-empty display name given at Add, the subject of an embedded e-mail when
// it has one, then the part's file name; an embedded e-mail with subject "Report" and no display
// name gives "Report".
std::string DisplayNameOf(const AttachmentState& state, GMimeObject* part)
{
    if (state.displayName && !state.displayName->empty()) return *state.displayName;
    if (state.ref.embedded) {
        if (GMimeMessage* inner = EmbeddedMessage(part)) {
            std::string subject = SubjectOf(HeadersOf(GMIME_OBJECT(inner)));
            if (!subject.empty()) return subject;
        }
    }
    return PartFilename(part);
}

// item_ is a plain reference kept valid by holder_, and state_ is shared with the item's list, so
// the item's later binding or deletion of this attachment shows here too.
class AttachmentImpl final : public ComObject<IAttachment> {
public:
    AttachmentImpl(ComPtr<IOutlookItem> holder, ItemImpl& item, AttachmentStatePtr state)
        : holder_(std::move(holder)), item_(item), state_(std::move(state))
    {
    }

    std::string Filename() override
    {
        const auto part = Part();
        std::string name = PartFilename(part.get());
        // Only an embedded e-mail without a file name of its own gets one made: its display name
        // plus ".msg", such as "Report.msg".
        if (name.empty() && state_->ref.embedded) name = DisplayNameOf(*state_, part.get()) + ".msg";
        return name;
    }
    std::string DisplayName() override { return DisplayNameOf(*state_, Part().get()); }
    int Type() override { return state_->ref.embedded ? olEmbeddedItem : olByValue; }
    void SaveAsFile(const std::string& path) override;
    std::string SaveAsNewFile(const FreeName& names) override;
    void Delete() override { item_.RemoveAttachment(state_); }

private:
    std::string SaveTo(const UserFileTarget& target);
    GObjectPtr<GMimeObject> Part() { return item_.AttachmentPart(*state_); }

    ComPtr<IOutlookItem> holder_;  // keeps the item, and so the message, alive
    ItemImpl& item_;
    AttachmentStatePtr state_;
};

void AttachmentImpl::SaveAsFile(const std::string& path)
{
    SaveTo(UserFileTarget(path));
}

std::string AttachmentImpl::SaveAsNewFile(const FreeName& names)
{
    return SaveTo(UserFileTarget(names));
}

std::string AttachmentImpl::SaveTo(const UserFileTarget& target)
{
    if (state_->removed) Fail("The attachment has been deleted.");
    // held keeps the part referenced for the whole write, since the lambdas below use raw pointers
    // into it.
    const auto held = Part();
#ifdef TROVANTA_HAVE_MSGFILE
    // With message-file support an embedded e-mail is written as a message file marked read; any
    // other part is written as its content bytes.
    if (GMimeMessage* inner = EmbeddedMessage(held.get())) {
        MsgItemProperties props;
        props.read = true;
        return WriteUserFileWith(target, [&](int fd) {
            WriteMsgFileTo(inner, props, fd, target.Folder().string());
            return true;
        });
    }
#endif
    GMimeObject* part = held.get();
    return WriteUserFileWith(target, [part](int fd) { return WritePartContentTo(part, fd); });
}

class AttachmentsImpl final : public ComObject<IAttachments> {
public:
    AttachmentsImpl(ComPtr<IOutlookItem> holder, ItemImpl& item) : holder_(std::move(holder)), item_(item) {}

    // Count and Item read the item's list on each call, so they follow deletes and additions made
    // after this collection was made.
    int Count() override { return static_cast<int>(item_.AttachmentList().size()); }
    ComPtr<IAttachment> Item(int index) override
    {
        const auto& list = item_.AttachmentList();
        CheckIndex(index, list.size());
        // Indexes start at 1: index 1 is the first state. Each call makes a new attachment object
        // over the same shared state.
        return MakeCom<AttachmentImpl>(holder_, item_, list[static_cast<std::size_t>(index - 1)]);
    }
    ComPtr<IAttachment> Add(const std::string& path, int type, std::optional<int> /*position*/,
                            std::optional<std::string> displayName) override
    {
        // Plain and HTML messages have no place for an attachment in the text: it goes at the end.
        if (type != olByValue && type != olEmbeddedItem)
            Fail("Only files (type 1) and e-mails saved as files (type 5) can be attached.");
        return MakeCom<AttachmentImpl>(holder_, item_,
                                       item_.AddAttachment(path, displayName, type == olEmbeddedItem));
    }

private:
    ComPtr<IOutlookItem> holder_;
    ItemImpl& item_;
};

/// The e-mail a file holds: a message file, else RFC 822 text.
GObjectPtr<GMimeMessage> ReadMessageFile(const std::string& path)
{
    // A message file that cannot be read ends in Fail with its error; when the file is not a
    // message file, or reading it gave no message, its bytes are parsed as RFC 822 text, and
    // finding no message there ends in Fail too.
    GObjectPtr<GMimeMessage> message;
#ifdef TROVANTA_HAVE_MSGFILE
    if (LooksLikeMsgFile(path)) {
        try {
            message = ReadMsgFile(path);
        } catch (const Exception& e) {
            Fail(e.Message());
        }
    }
#endif
    if (!message) message = ParseMessage(ReadWholeFile(path));
    if (!message) Fail("The file \"" + path + "\" holds no e-mail.");
    return message;
}

/// An attached e-mail part holding the e-mail of the file at `path`.
GObjectPtr<GMimeObject> MakeMessagePart(const std::string& path)
{
    const GObjectPtr<GMimeMessage> message = ReadMessageFile(path);
    auto part =
        GObjectPtr<GMimeMessagePart>::Adopt(g_mime_message_part_new_with_message("rfc822", message.get()));
    g_mime_object_set_disposition(GMIME_OBJECT(part.get()), GMIME_DISPOSITION_ATTACHMENT);
    return GObjectPtr<GMimeObject>::Retain(GMIME_OBJECT(part.get()));
}

/// A part holding the bytes of the file at `path`, named `name`. The bytes are copied now (the
/// file may go right after) into the item's one spool for all the files attached to it, so
/// that attaching many files keeps one descriptor open.
GObjectPtr<GMimeObject> MakeFilePart(const std::string& path, const std::string& name, AttachmentSpool& spool)
{
    // The descriptor stays open through MakeAttachmentPart and closes when this function returns;
    // the part's content is the spool's copy, not the file.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) Fail("The file \"" + path + "\" cannot be read: " + std::strerror(errno));
    const GObjectPtr<GMimeStream> content = spool.Append(fd.Get(), path);
    return MakeAttachmentPart(fd.Get(), name, content.get());
}

// Finds the multipart holding the attachment: the parent recorded in its reference, else the
// message's top part when that is a multipart other than the attachment itself. Without one the
// attachment is the whole body.
void RemovePart(GMimeMessage* message, const AttachmentRef& ref)
{
    GMimeObject* top = g_mime_message_get_mime_part(message);
    GMimeMultipart* parent = ref.parent ? ref.parent.get() : nullptr;
    if (!parent && top != ref.part.get() && GMIME_IS_MULTIPART(top)) parent = GMIME_MULTIPART(top);
    if (parent) {
        g_mime_multipart_remove(parent, ref.part.get());
        return;
    }
    // The attachment was the whole body: an empty text remains.
    auto empty = GObjectPtr<GMimeTextPart>::Adopt(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_text(empty.get(), "");
    g_mime_message_set_mime_part(message, GMIME_OBJECT(empty.get()));
}

}  // namespace

ComPtr<IAttachments> MakeAttachments(ComPtr<IOutlookItem> holder, ItemImpl& item)
{
    return MakeCom<AttachmentsImpl>(std::move(holder), item);
}

ComPtr<IAttachments> ItemImpl::Attachments()
{
    CheckAlive();
    return MakeAttachments(ComPtr<IOutlookItem>::Retain(this), *this);
}

// Built once and cached in attachments_; later calls return the cache, which adds and deletes then
// edit.
const std::vector<AttachmentStatePtr>& ItemImpl::AttachmentList()
{
    CheckAlive();
    if (attachments_) return *attachments_;
    std::vector<AttachmentStatePtr> list;
    if (OutlinedMessage* outline = Outline()) {
        // One block holds the states of all these attachments; each pointer shares its owner.
        const auto& entities = outline->Outline().entities;
        const std::vector<std::uint32_t> found = AttachmentEntities(outline->Outline());
        // Each state pointer uses the aliasing constructor of shared_ptr, pointing at one element
        // while keeping the whole vector alive. These states hold only the outline entity; their
        // part is read on demand by AttachmentPart.
        const auto states = std::make_shared<std::vector<AttachmentState>>(found.size());
        list.reserve(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            AttachmentState& state = (*states)[i];
            state.entity = found[i];
            state.ref.embedded = entities[found[i]].kind == OutlineEntity::Kind::message;
            list.emplace_back(states, &state);
        }
    } else {
        for (auto& ref : AttachmentsOf(FullMessage())) {
            auto state = std::make_shared<AttachmentState>();
            state->ref = std::move(ref);
            list.push_back(std::move(state));
        }
    }
    attachments_ = std::move(list);
    return *attachments_;
}

GObjectPtr<GMimeObject> ItemImpl::AttachmentPart(const AttachmentState& attachment)
{
    // A bound state hands out its own part; an unbound one is read from the outline by its entity
    // number.
    if (attachment.ref.part) return GObjectPtr<GMimeObject>::Retain(attachment.ref.part.get());
    CheckAlive();
    return OpenOutline()->Part(attachment.entity);
}

// Before the message is edited, states read through the outline are tied to the parts of the whole
// parse, position by position. Both lists need the same length and the same embedded flag at each
// position: an outline of [file, e-mail, file] needs a parse of three with the second embedded,
// else Fail leaves the message as it was.
void ItemImpl::BindAttachmentsToMessage()
{
    AttachmentList();
    if (!HasUnboundAttachments()) return ReleaseUnusedOutline();
    std::vector<AttachmentRef> refs = AttachmentsOf(FullMessage());
    const auto matches = [&] {
        for (std::size_t i = 0; i < refs.size(); ++i) {
            if (refs[i].embedded != (*attachments_)[i]->ref.embedded) return false;
        }
        return true;
    };
    // Never a change to a part other than the one the caller chose.
    if (refs.size() != attachments_->size() || !matches())
        Fail("The attachments of the message \"" + record_->name.unique +
             "\" do not match its parts when read whole; the message is left unchanged.");
    // The moved references give attachment objects already handed out parts of the whole message
    // from now on.
    for (std::size_t i = 0; i < refs.size(); ++i) (*attachments_)[i]->ref = std::move(refs[i]);
    ReleaseUnusedOutline();
}

// Binding first makes attachment->ref name a part of the whole message, which RemovePart then
// takes out; the state is erased from the list by pointer and flagged, so Save writes the change
// and further use of the removed attachment fails.
void ItemImpl::RemoveAttachment(const AttachmentStatePtr& attachment)
{
    CheckAlive();
    if (attachment->removed) Fail("The attachment has been deleted.");
    BindAttachmentsToMessage();
    RemovePart(FullMessage(), attachment->ref);
    std::erase(*attachments_, attachment);
    attachment->removed = true;
    attachmentsChanged_ = true;
}

AttachmentStatePtr ItemImpl::AddAttachment(const std::string& path,
                                           const std::optional<std::string>& displayName, bool embedded)
{
    CheckAlive();
    BindAttachmentsToMessage();
    // The display name, when given, is the attachment's name: the file may have a name of its own.
    auto part =
        embedded ? MakeMessagePart(path)
                 : MakeFilePart(path, displayName.value_or(std::filesystem::path(path).filename().string()),
                                spool_);
    InsertAttachmentPart(FullMessage(), part.get(), -1);
    auto state = std::make_shared<AttachmentState>();
    state->ref.part = std::move(part);
    state->ref.embedded = embedded;
    // An empty display name is kept too, but DisplayNameOf passes over it to the subject or file
    // name.
    if (displayName) state->displayName = std::make_unique<std::string>(*displayName);
    attachments_->push_back(state);
    attachmentsChanged_ = true;
    return state;
}

}  // namespace outlook
