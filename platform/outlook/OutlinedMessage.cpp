#include "platform/outlook/OutlinedMessage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <random>

#include "platform/outlook/Errors.h"
#include "platform/outlook/Mime.h"

namespace outlook {

namespace {

/// A boundary no line of a message holds but by a chance of 2^-96.
std::string NewRandomBoundary()
{
    std::random_device random;
    std::string boundary = "=_entity_";
    for (int i = 0; i < 3; ++i) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, random(), 16).ptr;
        boundary.append(digits, end).push_back('.');
    }
    return boundary;
}

/// The one boundary of this process, so that no message pays for a random number.
const std::string& RandomBoundary()
{
    static const std::string boundary = NewRandomBoundary();
    return boundary;
}

GObjectPtr<GMimeStream> MemoryStream(const std::string& text)
{
    return GObjectPtr<GMimeStream>::Adopt(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
}

OutlineEntity::Text TextSubtype(std::string_view subtype)
{
    if (subtype == "plain") return OutlineEntity::Text::plain;
    if (subtype == "html") return OutlineEntity::Text::html;
    return OutlineEntity::Text::other;
}

/// Whether two looks at one open file find the same content. The change time is left out: a
/// rename changes it (a flag set by any program), and so does the unlink of a replaced file.
bool UnchangedSince(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::shared_ptr<OutlinedMessage> OutlinedMessage::Open(UniqueFd fd)
{
    struct stat version {};
    if (::fstat(fd.Get(), &version) != 0) Fail("The message file cannot be read.");
    MimeOutline outline = ScanMimeOutline(fd.Get());
    if (!outline.sure) return nullptr;
    auto outlined = std::make_shared<OutlinedMessage>(std::move(outline), version);
    outlined->Reopen(std::move(fd));  // not changed while it was scanned
    return outlined;
}

OutlinedMessage::OutlinedMessage(MimeOutline outline, const struct stat& version)
    : outline_(std::move(outline)), version_(version), boundary_(RandomBoundary())
{
}

void OutlinedMessage::Close()
{
    last_.reset();
    file_.reset();
}

void OutlinedMessage::Reopen(UniqueFd fd)
{
    Close();
    CheckVersion(fd.Get());
    // The stream reads from where the descriptor stands: its start.
    if (::lseek(fd.Get(), 0, SEEK_SET) != 0) Fail("The message file cannot be read.");
    file_ = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_fs_new(fd.Release()));
}

int OutlinedMessage::Descriptor() const
{
    if (!file_) Fail("The message file is not open.");
    return GMIME_STREAM_FS(file_.get())->fd;
}

void OutlinedMessage::CheckVersion(int fd) const
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) Fail("The message file cannot be read.");
    if (!UnchangedSince(now, version_))
        Fail("The message file has changed since it was read; the message must be read again.");
}

void OutlinedMessage::CheckUnchanged() const
{
    CheckVersion(Descriptor());
}

UniqueFd OutlinedMessage::File() const
{
    CheckUnchanged();
    UniqueFd file(::fcntl(Descriptor(), F_DUPFD_CLOEXEC, 0));
    // A duplicate shares the position, which GMime's file streams set before each read, as the
    // substreams of one file need.
    if (!file || ::lseek(file.Get(), 0, SEEK_SET) != 0) Fail("The message file cannot be read.");
    return file;
}

GObjectPtr<GMimeStream> OutlinedMessage::EntityStream(const OutlineEntity& entity) const
{
    // The entity as the only part of a multipart of the kind that held it (a digest's parts
    // are attached e-mails by default), its content ending where the whole parse ends it: the
    // line end put before the closing boundary is the one the parser takes back.
    const std::string head = std::string("Content-Type: multipart/") +
                             (entity.Has(OutlineEntity::kInDigest) ? "digest" : "mixed") + "; boundary=\"" +
                             boundary_ + "\"\n\n--" + boundary_ + "\n";
    const std::string tail =
        std::string(entity.Has(OutlineEntity::kEmptyTail) ? "" : "\n") + "--" + boundary_ + "--\n";
    if (entity.end - entity.headerStart <= readAtOnce_) return EntityInMemory(entity, head, tail);
    auto cat = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_cat_new());
    auto body = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_substream(
        file_.get(), static_cast<gint64>(entity.headerStart), static_cast<gint64>(entity.end)));
    const GObjectPtr<GMimeStream> before = MemoryStream(head), after = MemoryStream(tail);
    for (GMimeStream* source : {before.get(), body.get(), after.get()})
        g_mime_stream_cat_add_source(GMIME_STREAM_CAT(cat.get()), source);
    return cat;
}

GObjectPtr<GMimeStream> OutlinedMessage::EntityInMemory(const OutlineEntity& entity, const std::string& head,
                                                        const std::string& tail) const
{
    const std::size_t size = static_cast<std::size_t>(entity.end - entity.headerStart);
    GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(head.size() + size + tail.size()));
    // The stream owns the array from here on.
    auto stream = GObjectPtr<GMimeStream>::Adopt(g_mime_stream_mem_new_with_byte_array(bytes));
    g_byte_array_append(bytes, reinterpret_cast<const guint8*>(head.data()), static_cast<guint>(head.size()));
    g_byte_array_set_size(bytes, static_cast<guint>(head.size() + size));
    ReadAt(reinterpret_cast<char*>(bytes->data) + head.size(), size, entity.headerStart);
    g_byte_array_append(bytes, reinterpret_cast<const guint8*>(tail.data()), static_cast<guint>(tail.size()));
    return stream;
}

void OutlinedMessage::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const
{
    const int fd = Descriptor();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("The message file cannot be read.");
        done += static_cast<std::size_t>(n);
    }
}

GObjectPtr<GMimeObject> OutlinedMessage::Part(std::uint32_t index)
{
    CheckUnchanged();  // also for the part kept: a large one reads from the file when written
    if (last_ && lastIndex_ == index) return GObjectPtr<GMimeObject>::Retain(last_.get());
    if (index >= outline_.entities.size()) Fail("The message holds no such part.");
    const GObjectPtr<GMimeStream> stream = EntityStream(outline_.entities[index]);
    auto parser = GObjectPtr<GMimeParser>::Adopt(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    auto holder = GObjectPtr<GMimeObject>::Adopt(g_mime_parser_construct_part(parser.get(), nullptr));
    if (!holder || !GMIME_IS_MULTIPART(holder.get()) ||
        g_mime_multipart_get_count(GMIME_MULTIPART(holder.get())) != 1)
        Fail("A part of the message file cannot be read.");
    last_ = GObjectPtr<GMimeObject>::Retain(g_mime_multipart_get_part(GMIME_MULTIPART(holder.get()), 0));
    lastIndex_ = index;
    return GObjectPtr<GMimeObject>::Retain(last_.get());
}

std::string OutlinedMessage::BodyText(const char* subtype)
{
    const auto index = FirstBodyEntity(outline_, TextSubtype(subtype));
    return index ? TextOfPart(Part(*index).get()) : std::string();
}

bool OutlinedMessage::HasMeetingRequest()
{
    for (const std::uint32_t index : CalendarEntities(outline_)) {
        if (IsMeetingRequestPart(Part(index).get())) return true;
    }
    return false;
}

std::string OutlinedMessage::HeaderBlock() const
{
    CheckUnchanged();
    std::string block(outline_.entities.empty() ? 0 : outline_.entities[0].bodyStart, '\0');
    ReadAt(block.data(), block.size(), 0);
    return block;
}

}  // namespace outlook
