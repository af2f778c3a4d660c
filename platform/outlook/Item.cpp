/*
 * Implements a mail item backed either by a record of a folder, whose stored file is read only as
 * far as each call needs, or by a message parsed in memory with no folder. Headers, the outline of
 * a multipart message, the whole parse, the class and the HTML body are read on demand and cached
 * on the object, while a new subject or read state is kept pending. A record points back at its
 * live item, so ForRecord hands out one object per record. HandOver moves the cached state to a
 * new object and leaves the old one dead. When the context has a read-ahead, headers and bodies
 * are taken from it first, and the next read is prepared afterwards.
 */
#include "platform/outlook/Item.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/outlook/BodyTexts.h"
#include "platform/outlook/ConvertAhead.h"
#include "platform/outlook/DateConv.h"
#include "platform/outlook/Errors.h"
#include "platform/outlook/MessageFiles.h"

namespace outlook {

namespace {

constexpr const char* kCalendarType = "text/calendar";

std::time_t FileTime(const std::string& path)
{
    struct stat st {};
    // Any stat failure, a missing file included, raises an error that names the path.
    if (::stat(path.c_str(), &st) != 0) Fail("The message file \"" + path + "\" cannot be read.");
    return st.st_mtime;
}

// No time becomes 0.0.
TDateTime ToDate(const std::optional<std::time_t>& time) { return time ? LocalDateTime(*time) : 0.0; }

}  // namespace

ComPtr<IOutlookItem> ItemImpl::ForRecord(const ObjectContext& context, const FolderStatePtr& folder,
                                         const RecordPtr& record)
{
    // While an object for this record lives, that same object is returned with one more reference.
    if (record->live) return ComPtr<IOutlookItem>::Retain(record->live);
    auto item = MakeCom<ItemImpl>(context, folder, record);
    return item;
}

ComPtr<IOutlookItem> ItemImpl::FromMessage(const ObjectContext& context, GObjectPtr<GMimeMessage> message)
{
    return MakeCom<ItemImpl>(context, std::move(message));
}

ItemImpl::ItemImpl(ObjectContext context, FolderStatePtr folder, RecordPtr record)
    : context_(std::move(context)), folder_(std::move(folder)), record_(std::move(record))
{
    // Registering makes later ForRecord calls for this record return this object.
    Register();
}

ItemImpl::ItemImpl(ObjectContext context, FolderStatePtr folder, RecordPtr record, UnplacedCopy)
    : context_(std::move(context)), folder_(std::move(folder)), record_(std::move(record)), unplacedCopy_(true)
{
    // This copy never registers, and the record's live pointer is cleared, so ForRecord makes a
    // new object for the record.
    record_->live = nullptr;
}

// No folder and no record: every read goes to the in-memory message.
ItemImpl::ItemImpl(ObjectContext context, GObjectPtr<GMimeMessage> message)
    : context_(std::move(context)), full_(std::move(message))
{
}

namespace {

/// The outlines whose files are open, the one used last at the back. Only the few used last
/// keep their files: the items of a selection stay alive, one descriptor each would run out.
class OpenOutlineFiles {
public:
    void Use(const std::shared_ptr<OutlinedMessage>& outline)
    {
        // Using an outline moves it to the back, and entries whose outline no longer exists are
        // dropped at the same time.
        Forget(outline);
        used_.push_back(outline);
        if (used_.size() <= kKept) return;
        // Past 16 entries, the least recently used outline is closed (if it still exists) and
        // forgotten, so the 17th distinct outline closes the first. OpenOutline reopens a closed
        // file when it is next needed.
        if (const auto oldest = used_.front().lock()) oldest->Close();
        used_.erase(used_.begin());
    }

private:
    void Forget(const std::shared_ptr<OutlinedMessage>& outline)
    {
        std::erase_if(used_, [&outline](const std::weak_ptr<OutlinedMessage>& held) {
            const auto open = held.lock();
            return !open || open == outline;
        });
    }

    static constexpr std::size_t kKept = 16;
    std::vector<std::weak_ptr<OutlinedMessage>> used_;
};

OpenOutlineFiles& OpenOutlines()
{
    // One list per thread.
    static thread_local OpenOutlineFiles files;
    return files;
}

}  // namespace

ItemImpl::~ItemImpl()
{
    // The check leaves the record alone when it already points at another object, as it does after
    // HandOver.
    if (record_ && record_->live == this) record_->live = nullptr;
}

void ItemImpl::Register()
{
    if (record_) record_->live = this;
}

void ItemImpl::CheckAlive() const
{
    if (gone_) Fail(kItemMovedOrDeleted);
}

ComPtr<IOutlookItem> ItemImpl::HandOver()
{
    // The record and what was read of it go to a new object; this one is dead from now on.
    gone_ = true;
    // The record is unhooked first, and the new object registers itself in its constructor, so the
    // record ends up pointing at the new object.
    if (record_ && record_->live == this) record_->live = nullptr;
    auto moved = MakeCom<ItemImpl>(context_, folder_, record_);
    moved->headers_ = std::move(headers_);
    moved->full_ = std::move(full_);
    moved->outline_ = std::move(outline_);
    moved->outlineSought_ = outlineSought_;
    moved->class_ = class_;
    moved->pendingSubject_ = std::move(pendingSubject_);
    moved->pendingUnread_ = pendingUnread_;
    moved->attachments_ = std::move(attachments_);
    moved->attachmentsChanged_ = attachmentsChanged_;
    return moved;
}

void ItemImpl::FailGone() const
{
    // The kMessageGone code lets IsMessageGone tell this from other failures.
    throw ComError(kMessageGone, "The message \"" + record_->name.unique +
                                     "\" is no longer in the folder \"" + folder_->Path() + "\".");
}

const HeaderFields& ItemImpl::Headers()
{
    CheckAlive();
    // An item without a folder reads its headers again on each call, while a stored item reads its
    // file once. Either way, the cached sender is dropped along with the old headers.
    if (!folder_) {
        headers_ = HeadersOf(GMIME_OBJECT(full_.get()));  // the message may have changed since
        sender_.reset();
    } else if (!headers_) {
        headers_ =
            HeaderFields(WithStoredFile([](const std::string& path) { return ReadHeaderBlock(path); }));
        sender_.reset();
    }
    return *headers_;
}

const std::optional<Address>& ItemImpl::Sender()
{
    const HeaderFields& headers = Headers();
    // Computed once per read of the headers.
    if (!sender_) sender_ = SenderOf(headers);
    return *sender_;
}

GMimeMessage* ItemImpl::FullMessage()
{
    CheckAlive();
    if (full_) return full_.get();
    if (outline_) {
        // The file the outline read, whatever renames or rewrites followed: the attachments it
        // listed are bound by position to the parts of this same file.
        full_ = ParseStoredMessage(folder_->FileOf(*record_), OpenOutline()->File());
        // The outline is released only when no attachment still reads through it.
        ReleaseUnusedOutline();
    } else {
        full_ = WithStoredFile(
            [](const std::string& path) { return ParseStoredMessage(path, OpenMessageFile(path)); });
    }
    return full_.get();
}

bool ItemImpl::HasUnboundAttachments() const
{
    // An attachment is unbound while its reference has no part.
    const auto unbound = [](const AttachmentStatePtr& state) { return !state->ref.part; };
    return attachments_ && std::any_of(attachments_->begin(), attachments_->end(), unbound);
}

void ItemImpl::ReleaseUnusedOutline()
{
    // An attachment listed from the outline and not bound to the whole parse reads its part
    // through the outline; once none does, its file is closed.
    if (HasUnboundAttachments()) return;
    outline_.reset();
}

OutlinedMessage* ItemImpl::Outline()
{
    CheckAlive();
    // Items without a folder, or already parsed whole, need no outline.
    if (!folder_ || full_) return nullptr;
    if (!outlineSought_ && IsMultipart(Headers())) {
        // Marked before opening, so a non-multipart message or a failed open is not tried again.
        outlineSought_ = true;
        outline_ = WithStoredFile(
            [](const std::string& path) { return OutlinedMessage::Open(OpenMessageFile(path)); });
    }
    return OpenOutline();
}

OutlinedMessage* ItemImpl::OpenOutline()
{
    if (!outline_) return nullptr;
    // A file closed by OpenOutlineFiles is reopened from the stored message before use, and every
    // use counts as recent.
    if (!outline_->IsOpen()) outline_->Reopen(WithStoredFile(OpenMessageFile));
    OpenOutlines().Use(outline_);
    return outline_.get();
}

std::string ItemImpl::StoredBytes()
{
    if (!folder_) {
        CheckAlive();
        return SerializeMessage(full_.get());
    }
    // A stored item returns its file's bytes as they are, not a serialization.
    return WithStoredFile([](const std::string& path) { return ReadWholeFile(path); });
}

GObjectPtr<GMimeMessage> ParseStoredMessage(const std::string& path, UniqueFd file)
{
    // The header length is checked before the parse. When the descriptor parse gives nothing, the
    // whole file is read by path and parsed instead.
    CheckHeaderLength(file.Get(), path);
    auto message = ParseMessageFd(std::move(file));  // raises the store's error
    return message ? std::move(message) : ParseMessage(ReadWholeFile(path));
}

ClassHeaders ReadClassHeaders(const std::string& path)
{
    std::optional<HeaderFields> parsed;
    const HeaderAndSearch read = ReadHeaderBlockAndSearch(path, kCalendarType, [&parsed](const std::string& block) {
        const HeaderFields& fields = parsed.emplace(block);
        // The body is searched for "text/calendar" only when the headers allow a meeting request
        // and do not make the message a report.
        return MayBeMeeting(fields) && ClassFromHeaders(fields) != olReport;
    });
    return {std::move(*parsed), read.found};
}

std::optional<bool> ItemImpl::ReadHeadersAndLookForCalendar()
{
    // nullopt means nothing was read here: the item has no folder, is parsed whole or has cached
    // headers. ComputeClass must tell that apart from "no calendar found".
    if (!folder_ || full_ || headers_) return std::nullopt;
    std::optional<ClassHeaders> read;
    // Headers the read-ahead already holds for this file are used first; the file is read only
    // when it has none.
    if (context_.ahead) read = context_.ahead->TakeHeaders(record_->name.unique, folder_->FileOf(*record_));
    if (!read) read = WithStoredFile(ReadClassHeaders);
    if (context_.ahead) context_.ahead->PrepareNext(ConvertAhead::Kind::headers, folder_, {});
    headers_ = std::move(read->fields);
    sender_.reset();
    return read->calendarFound;
}

int ItemImpl::ComputeClass()
{
    // A message in a folder is opened once for its headers and, where they allow a meeting
    // request, for the headers of its parts.
    const std::optional<bool> calendarSeen = ReadHeadersAndLookForCalendar();
    const int fromHeaders = ClassFromHeaders(Headers());
    // Reports, and messages whose headers rule out a meeting, never open anything more.
    if (fromHeaders == olReport || !MayBeMeeting(Headers())) return fromHeaders;
    // Only a message whose own or a part's headers name text/calendar is parsed whole.
    const bool look = full_ || !folder_ || calendarSeen.value_or(false) ||
                      (!calendarSeen && WithStoredFile([](const std::string& path) {
                          return MimeHeadersContainNoCase(path, kCalendarType);
                      }));
    if (look && LooksLikeMeetingRequest()) return olMeetingRequest;
    return fromHeaders;
}

bool ItemImpl::LooksLikeMeetingRequest()
{
    // For a multipart stored message, the outline answers without a whole parse.
    if (OutlinedMessage* outline = Outline()) return outline->HasMeetingRequest();
    return HasMeetingRequest(FullMessage());
}

int ItemImpl::Class()
{
    CheckAlive();
    if (!class_) class_ = ComputeClass();
    return *class_;
}

ComPtr<IOutlookObject> ItemImpl::Parent()
{
    CheckAlive();
    if (!folder_) return nullptr;
    return MakeFolderObject(context_, folder_);
}

std::string ItemImpl::Subject()
{
    CheckAlive();
    if (pendingSubject_) return *pendingSubject_;
    return SubjectOf(Headers());
}

void ItemImpl::SetSubject(const std::string& subject)
{
    CheckAlive();
    // Writing back the subject as it is changes nothing in the stored message.
    if (!pendingSubject_ && SubjectOf(Headers()) == subject) return;
    // Once a subject is pending, every later value is kept, even one equal to the stored subject.
    pendingSubject_ = subject;
}

std::string ItemImpl::SenderName()
{
    const auto& sender = Sender();
    if (!sender) return {};
    // An empty display name falls back to the address.
    return sender->name.empty() ? sender->address : sender->name;
}

std::string ItemImpl::SenderEmailAddress()
{
    const auto& sender = Sender();
    return sender ? sender->address : std::string();
}

std::string ItemImpl::TransportHeaders()
{
    std::string block = Headers().Block();
    // Without the blank line that ends the block.
    while (!block.empty() && (block.back() == '\n' || block.back() == '\r')) block.pop_back();
    // A non-empty block ends with exactly one newline before ToCrLf and MakeValidUtf8 run.
    if (!block.empty()) block += '\n';
    return MakeValidUtf8(ToCrLf(block));
}

/// The item as BodyTexts.h reads its bodies.
class ItemImpl::BodySource {
public:
    explicit BodySource(ItemImpl& item) : item_(item) {}
    // Items that are fully parsed or have no folder are read from the whole message.
    bool ReadWhole() const { return item_.full_ || !item_.folder_; }
    const HeaderFields& Headers() { return item_.Headers(); }
    GMimeMessage* FullMessage() { return item_.FullMessage(); }
    OutlinedMessage* Outline() { return item_.Outline(); }
    template <class Act>
    auto WithFile(Act&& act)
    {
        return item_.WithStoredFile(std::forward<Act>(act));
    }

private:
    ItemImpl& item_;
};

std::string ItemImpl::Body()
{
    CheckAlive();
    BodySource source(*this);
    // The plain body is not cached. It comes from the read-ahead when taken, else from
    // PlainBodyOf, which is handed HTMLBody to call.
    std::string body = TakeBodiesAhead() ? aheadBodies_->body : PlainBodyOf(source, [this] { return HTMLBody(); });
    // Runs after the read either way, so the read-ahead can start on the next item.
    PrepareBodiesAhead();
    return body;
}

std::string ItemImpl::HTMLBody()
{
    // An export asks for it twice (is there one, then the page): it is decoded once. No change
    // an item can make alters it: attachments are never the body.
    CheckAlive();
    if (!html_) {
        BodySource source(*this);
        html_ = TakeBodiesAhead() ? aheadBodies_->html : HtmlBodyOf(source);
        PrepareBodiesAhead();
    }
    return *html_;
}

bool ItemImpl::TakeBodiesAhead()
{
    // The read-ahead is asked only once per item, and only for a stored item not yet parsed whole.
    if (!aheadBodies_ && !bodiesSought_ && !full_ && folder_ && context_.ahead) {
        bodiesSought_ = true;
        aheadBodies_ = context_.ahead->TakeBodies(record_->name.unique, folder_->FileOf(*record_));
    }
    return aheadBodies_.has_value();
}

void ItemImpl::PrepareBodiesAhead()
{
    if (folder_ && context_.ahead) context_.ahead->PrepareNext(ConvertAhead::Kind::bodies, folder_, {});
}

bool ItemImpl::Sent()
{
    std::string unsent = HeaderText(Headers(), "X-Unsent");
    // Blanks are removed before the compare: " 1 " marks an unsent item, while "0" or "yes" count
    // as sent.
    unsent.erase(std::remove_if(unsent.begin(), unsent.end(), [](char c) { return c == ' ' || c == '\t'; }),
                 unsent.end());
    return unsent != "1";
}

std::optional<std::time_t> ItemImpl::SentTime() { return DateOf(Headers()); }

TDateTime ItemImpl::SentOn() { return ToDate(SentTime()); }

std::optional<std::time_t> ArrivalTimeOf(std::string_view unique, const HeaderFields& headers)
{
    // A delivery time from the record's unique name wins over the first Received date.
    if (const auto delivered = DeliveryTimeOf(unique)) return delivered;
    return FirstReceivedDate(headers);
}

TDateTime ItemImpl::ReceivedTime()
{
    const auto arrived = ArrivalTimeOf(record_ ? std::string_view(record_->name.unique) : std::string_view(), Headers());
    // Without either, the creation time is used: now for an item without a folder, otherwise the
    // file's modification time.
    return arrived ? LocalDateTime(*arrived) : CreationTime();
}

TDateTime ItemImpl::CreationTime()
{
    if (!folder_) return LocalDateTime(std::time(nullptr));
    return LocalDateTime(WithStoredFile(FileTime));
}

bool ItemImpl::Unread()
{
    CheckAlive();
    if (pendingUnread_) return *pendingUnread_;
    // A pending value wins. Otherwise unread means the file name lacks the 'S' flag, and an item
    // without a record counts as read.
    return record_ ? !record_->name.HasFlag('S') : false;
}

void ItemImpl::SetUnread(bool unread)
{
    CheckAlive();
    // The value is only kept pending on this object; nothing is written to the file here.
    pendingUnread_ = unread;
}

}  // namespace outlook
