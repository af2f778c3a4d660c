#include "platform/outlook/MimeOutline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outlook/Errors.h"
#include "platform/outlook/GLibPtr.h"
#include "platform/outlook/Mime.h"

namespace outlook {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
/// What is kept of a line longer than a block: more than any boundary the scan accepts.
constexpr std::size_t kLongHead = 8192;
constexpr std::size_t kMaxBoundary = 4096;
/// A message's header block longer than this is left to the whole parse, which refuses one
/// too long to read (CheckHeaderLength): so the outline needs no check of its own.
constexpr std::uint64_t kLongestHeader = std::uint64_t{1} << 19;
/// GMime checks what follows a boundary only in the part of the line it has read (a few
/// kilobytes): after a run of blanks this long, what it sees of the line is not sure.
constexpr std::size_t kLongBlankRun = 64;
/// Real mail nests a few levels; deeper nesting is left to the whole parse, which knows
/// GMime's own limit.
constexpr int kMaxDepth = 64;

/// Thrown inside the scan where the message leaves what the outline models.
struct Unsure {};

/// How a scan of content ended, as GMime's parser names it.
enum class Found { none, eos, immediate, immediateEnd, parent, parentEnd };

/// One line of the file: [start, next), `text` its bytes before the line feed (only the first
/// kLongHead of them for a line longer than a block).
struct Line {
    std::uint64_t start = 0, next = 0;
    std::string_view text;
    bool whole = true;    ///< text is the whole line
    bool crLast = false;  ///< the last byte before the line feed (or the end) is a CR
    bool feed = false;    ///< the line ends with a line feed
};

bool IsLwsp(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsCtrl(char c)
{
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

/// The lines of a file read in blocks with pread.
class LineSource {
public:
    // A block, or the whole file when it is smaller; not cleared, every byte used is read first.
    LineSource(int fd, std::uint64_t size)
        : fd_(fd),
          size_(size),
          capacity_(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, kLongHead, kBlock))),
          buffer_(std::make_unique_for_overwrite<char[]>(capacity_))
    {
    }
    std::uint64_t Size() const { return size_; }
    /// The line that starts at `pos` (< Size()).
    Line At(std::uint64_t pos);

private:
    void Load(std::uint64_t pos);
    std::uint64_t Loaded() const { return offset_ + length_; }
    Line LongLine(std::uint64_t pos);

    int fd_;
    std::uint64_t size_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::uint64_t offset_ = 0;
    std::size_t length_ = 0;
    std::string longHead_;
};

void LineSource::Load(std::uint64_t pos)
{
    offset_ = pos;
    length_ = 0;
    while (length_ < capacity_ && offset_ + length_ < size_) {
        const ssize_t n =
            ::pread(fd_, buffer_.get() + length_, capacity_ - length_, static_cast<off_t>(offset_ + length_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(std::string("The message file cannot be read: ") + std::strerror(errno));
        if (n == 0) {
            size_ = offset_ + length_;  // the file was cut short while read
            break;
        }
        length_ += static_cast<std::size_t>(n);
    }
}

Line LineSource::At(std::uint64_t pos)
{
    if (pos < offset_ || pos >= Loaded()) Load(pos);
    const char* begin = buffer_.get() + (pos - offset_);
    const void* feed = std::memchr(begin, '\n', Loaded() - pos);
    if (!feed && Loaded() < size_ && pos != offset_) {
        Load(pos);
        begin = buffer_.get();
        feed = std::memchr(begin, '\n', length_);
    }
    Line line;
    line.start = pos;
    if (!feed && Loaded() < size_) return LongLine(pos);
    const std::size_t length = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin)
                                    : static_cast<std::size_t>(Loaded() - pos);
    line.text = std::string_view(begin, length);
    line.feed = feed != nullptr;
    line.next = pos + length + (line.feed ? 1 : 0);
    line.crLast = length > 0 && begin[length - 1] == '\r';
    return line;
}

Line LineSource::LongLine(std::uint64_t pos)
{
    // The buffer holds the line's first block (Load put the line at its start). Only where the
    // line ends matters: a long line that starts with a boundary leaves the outline unsure.
    longHead_.assign(buffer_.get(), kLongHead);
    Line line;
    line.start = pos;
    line.whole = false;
    for (std::size_t from = kLongHead;;) {
        const void* feed = std::memchr(buffer_.get() + from, '\n', length_ - from);
        if (feed || Loaded() >= size_) {
            const char* stop = feed ? static_cast<const char*>(feed) : buffer_.get() + length_;
            line.feed = feed != nullptr;
            line.next = offset_ + static_cast<std::uint64_t>(stop - buffer_.get()) + (line.feed ? 1 : 0);
            break;
        }
        Load(Loaded());
        from = 0;
    }
    line.text = longHead_;
    return line;
}

/// The fields of a header block that decide how an entity is parsed.
struct Fields {
    std::vector<std::string> types;         ///< Content-Type raw values
    std::vector<std::string> dispositions;  ///< Content-Disposition raw values
    std::optional<std::string> encoding;    ///< the first Content-Transfer-Encoding
};

/// The facts of one entity, from its fields as GMime's parser and objects read them.
struct Facts {
    MediaType media;
    std::optional<std::string> boundary;
    bool rfc822 = false;  ///< an attached e-mail that is not encoded
};

/// The result of the content scanned last for an entity.
struct Tail {
    std::uint64_t end = 0;
    bool empty = true;
};

struct Scan {
    Found found = Found::eos;
    Tail tail;
};

bool IsRfc822(std::string_view subtype)
{
    return subtype == "rfc822" || subtype == "rfc2822" || subtype == "global" || subtype == "news";
}

bool IsEncoded(const std::optional<std::string>& encoding)
{
    if (!encoding) return false;
    switch (g_mime_content_encoding_from_string(encoding->c_str())) {
        case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE:
        case GMIME_CONTENT_ENCODING_UUENCODE:
        case GMIME_CONTENT_ENCODING_BASE64:
            return true;
        default:
            return false;
    }
}

OutlineEntity::Text TextOf(const MediaType& media)
{
    using Text = OutlineEntity::Text;
    if (media.type != "text") return Text::none;
    if (media.subtype == "plain") return Text::plain;
    if (media.subtype == "html") return Text::html;
    if (media.subtype == "calendar") return Text::calendar;
    return Text::other;
}

std::optional<std::string> Parameter(const char* value)
{
    return value ? std::optional<std::string>(value) : std::nullopt;
}

/// Sets the flags of `entity` from its Content-Type and Content-Disposition as GMime's part
/// objects read them (the only field of each, as a part object keeps the last); the boundary.
std::optional<std::string> ReadParameters(const Fields& fields, OutlineEntity& entity)
{
    std::optional<std::string> boundary, name, filename;
    // Parameters follow a semicolon: a value without one has none to parse.
    if (!fields.types.empty() && fields.types[0].find(';') != std::string::npos) {
        auto type = GObjectPtr<GMimeContentType>::Adopt(
            g_mime_content_type_parse(nullptr, UnfoldedValue(fields.types[0]).c_str()));
        boundary = Parameter(g_mime_content_type_get_parameter(type.get(), "boundary"));
        name = Parameter(g_mime_content_type_get_parameter(type.get(), "name"));
    }
    if (!fields.dispositions.empty()) {
        auto disposition = GObjectPtr<GMimeContentDisposition>::Adopt(
            g_mime_content_disposition_parse(nullptr, UnfoldedValue(fields.dispositions[0]).c_str()));
        if (g_mime_content_disposition_is_attachment(disposition.get()))
            entity.flags |= OutlineEntity::kDispositionAttachment | OutlineEntity::kAttachment;
        filename = Parameter(g_mime_content_disposition_get_parameter(disposition.get(), "filename"));
    }
    const std::optional<std::string>& shown = filename ? filename : name;
    if (shown && !shown->empty()) entity.flags |= OutlineEntity::kAttachment;
    return boundary;
}

Facts Describe(const Fields& fields, OutlineEntity& entity)
{
    if (fields.types.size() > 1 || fields.dispositions.size() > 1) throw Unsure{};
    Facts facts;
    if (!fields.types.empty()) {
        facts.media = MediaTypeOfValue(fields.types[0]);
        if (facts.media.subtype.empty()) throw Unsure{};
    } else if (entity.Has(OutlineEntity::kInDigest)) {
        facts.media = {"message", "rfc822"};
    } else {
        facts.media = {"text", "plain"};
    }
    facts.boundary = ReadParameters(fields, entity);
    facts.rfc822 =
        facts.media.type == "message" && IsRfc822(facts.media.subtype) && !IsEncoded(fields.encoding);
    entity.text = TextOf(facts.media);
    return facts;
}

/// The scan of one message file, step for step as GMime's parser reads a message.
class Scanner {
public:
    Scanner(int fd, std::uint64_t size) : source_(fd, size) {}
    std::vector<OutlineEntity> Run();

private:
    Fields ReadHeaders(std::uint64_t& pos);
    void AddField(Fields& fields, std::string_view text, std::string*& current);
    Found CheckBoundary(const Line& line) const;
    bool IsBoundary(const Line& line, std::size_t length, const std::string& boundary, bool close) const;
    void CheckReadAlike(const Line& line, std::size_t length, const std::string& boundary) const;
    Scan ScanContent(std::uint64_t& pos);
    Found Construct(std::uint64_t& pos, OutlineEntity entity, const Fields& fields, int depth, Tail& tail);
    Found Multipart(std::uint64_t& pos, const Facts& facts, int depth, Tail& tail);
    Found Subparts(std::uint64_t& pos, bool digest, int depth, Tail& tail);
    Found Message(std::uint64_t& pos, int depth, Tail& tail, std::uint8_t& flags);
    Found EmptyMessage(std::uint64_t pos, Tail& tail);

    LineSource source_;
    std::vector<std::string> bounds_;  // "--boundary", the innermost last
    std::vector<OutlineEntity> entities_;
    int hidden_ = 0;  // inside an attached e-mail, whose parts are not listed
};

void Scanner::AddField(Fields& fields, std::string_view text, std::string*& current)
{
    // A field name runs to the colon; blanks may follow it, nothing else may (GMime's rule).
    std::size_t colon = 0;
    bool blank = false;
    for (; colon < text.size() && text[colon] != ':'; ++colon) {
        if (IsBlank(text[colon])) {
            blank = true;
        } else if (blank || IsCtrl(text[colon])) {
            throw Unsure{};
        }
    }
    if (colon == 0 || colon == text.size()) throw Unsure{};
    std::string_view name = text.substr(0, colon);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    std::string value = std::string(text.substr(colon + 1)) + '\n';
    current = nullptr;
    if (SameNoCase(name, "Content-Type")) {
        current = &fields.types.emplace_back(std::move(value));
    } else if (SameNoCase(name, "Content-Disposition")) {
        current = &fields.dispositions.emplace_back(std::move(value));
    } else if (SameNoCase(name, "Content-Transfer-Encoding") && !fields.encoding) {
        current = &fields.encoding.emplace(std::move(value));
    }
}

Fields Scanner::ReadHeaders(std::uint64_t& pos)
{
    Fields fields;
    std::string* current = nullptr;  // the value a folded line continues, when it is kept
    bool inField = false;
    for (;;) {
        if (pos >= source_.Size()) throw Unsure{};  // the file ends inside the header block
        const Line line = source_.At(pos);
        if (!line.whole || !line.feed) throw Unsure{};
        pos = line.next;
        if (line.text.empty() || line.text == "\r") return fields;
        if (IsBlank(line.text[0])) {
            if (!inField) throw Unsure{};
            if (current) current->append(line.text).append("\n");
            continue;
        }
        AddField(fields, line.text, current);
        inField = true;
    }
}

bool Scanner::IsBoundary(const Line& line, std::size_t length, const std::string& boundary, bool close) const
{
    const std::size_t needed = boundary.size() + (close ? 2 : 0);
    if (needed > length || line.text.compare(0, boundary.size(), boundary) != 0) return false;
    if (close && line.text.compare(boundary.size(), 2, "--") != 0) return false;
    const std::string_view rest = line.text.substr(needed, length - needed);
    return std::all_of(rest.begin(), rest.end(), IsLwsp);
}

void Scanner::CheckReadAlike(const Line& line, std::size_t length, const std::string& boundary) const
{
    // A line that starts with an open boundary is read alike by GMime only when its whole
    // text after the boundary (and "--") lies in what GMime has read of it.
    if (line.text.compare(0, boundary.size(), boundary) != 0) return;
    if (!line.whole) throw Unsure{};
    std::string_view rest = line.text.substr(0, length).substr(boundary.size());
    if (rest.starts_with("--")) rest.remove_prefix(2);
    const auto text = std::find_if_not(rest.begin(), rest.end(), IsLwsp);
    if (text != rest.end() && static_cast<std::size_t>(text - rest.begin()) >= kLongBlankRun) throw Unsure{};
}

Found Scanner::CheckBoundary(const Line& line) const
{
    std::size_t length = line.text.size();
    if (line.whole && line.crLast) --length;
    if (length < 2 || line.text[0] != '-' || line.text[1] != '-') return Found::none;
    for (std::size_t i = bounds_.size(); i-- > 0;) {
        const bool innermost = i + 1 == bounds_.size();
        CheckReadAlike(line, length, bounds_[i]);
        if (IsBoundary(line, length, bounds_[i], true))
            return innermost ? Found::immediateEnd : Found::parentEnd;
        if (IsBoundary(line, length, bounds_[i], false)) return innermost ? Found::immediate : Found::parent;
    }
    return Found::none;
}

Scan Scanner::ScanContent(std::uint64_t& pos)
{
    const std::uint64_t start = pos;
    while (pos < source_.Size()) {
        const Line line = source_.At(pos);
        const Found found = CheckBoundary(line);
        if (found == Found::none) {
            pos = line.next;
            continue;
        }
        // The line end before the boundary line belongs to it: CR LF when that line ends in
        // CR LF, else LF (no more than the content holds).
        const std::uint64_t length = pos - start, strip = line.crLast ? 2 : 1;
        return {found, {length >= strip ? pos - strip : start, length == 0}};
    }
    return {Found::eos, {pos, pos == start}};
}

Found Scanner::Construct(std::uint64_t& pos, OutlineEntity entity, const Fields& fields, int depth,
                         Tail& tail)
{
    if (depth > kMaxDepth) throw Unsure{};
    entity.bodyStart = pos;
    const Facts facts = Describe(fields, entity);
    std::size_t index = entities_.size();
    if (facts.media.type == "multipart") {
        entity.kind = OutlineEntity::Kind::multipart;
    } else if (facts.rfc822) {
        entity.kind = OutlineEntity::Kind::message;
    }
    if (hidden_ == 0) entities_.push_back(entity);
    Found found;
    if (entity.kind == OutlineEntity::Kind::multipart) {
        found = Multipart(pos, facts, depth, tail);
    } else if (entity.kind == OutlineEntity::Kind::message) {
        found = Message(pos, depth + 1, tail, entity.flags);
    } else {
        const Scan scan = ScanContent(pos);
        tail = scan.tail;
        found = scan.found;
    }
    if (hidden_ == 0) {
        entities_[index].end = tail.end;
        entities_[index].flags = entity.flags | (tail.empty ? OutlineEntity::kEmptyTail : 0);
    }
    return found;
}

Found Scanner::Multipart(std::uint64_t& pos, const Facts& facts, int depth, Tail& tail)
{
    if (!facts.boundary) {
        // No boundary: everything is the multipart's prologue.
        const Scan scan = ScanContent(pos);
        tail = scan.tail;
        return scan.found;
    }
    if (facts.boundary->size() > kMaxBoundary) throw Unsure{};
    bounds_.push_back("--" + *facts.boundary);
    Scan scan = ScanContent(pos);
    tail = scan.tail;
    Found found = scan.found;
    if (found == Found::immediate) found = Subparts(pos, facts.media.subtype == "digest", depth, tail);
    if (found == Found::immediateEnd) {
        const Line close = source_.At(pos);
        pos = close.feed ? close.next : source_.Size();
        bounds_.pop_back();
        scan = ScanContent(pos);  // the epilogue
        tail = scan.tail;
        return scan.found;
    }
    bounds_.pop_back();
    // A boundary of the multipart that holds this one may be that multipart's own.
    if (found == Found::parentEnd && CheckBoundary(source_.At(pos)) == Found::immediateEnd)
        return Found::immediateEnd;
    if (found == Found::parent && CheckBoundary(source_.At(pos)) == Found::immediate) return Found::immediate;
    return found;
}

Found Scanner::Subparts(std::uint64_t& pos, bool digest, int depth, Tail& tail)
{
    Found found;
    do {
        const Line boundary = source_.At(pos);
        if (!boundary.feed) {
            pos = source_.Size();
            return Found::eos;
        }
        pos = boundary.next;
        OutlineEntity part;
        part.headerStart = pos;
        if (digest) part.flags |= OutlineEntity::kInDigest;
        const Fields fields = ReadHeaders(pos);
        found = Construct(pos, part, fields, depth + 1, tail);
    } while (found == Found::immediate);
    return found;
}

Found Scanner::EmptyMessage(std::uint64_t pos, Tail& tail)
{
    // An attached e-mail with nothing in it: its part is followed by a boundary at once.
    tail = {pos, true};
    if (pos >= source_.Size()) return Found::eos;
    return CheckBoundary(source_.At(pos));
}

Found Scanner::Message(std::uint64_t& pos, int depth, Tail& tail, std::uint8_t& flags)
{
    if (!bounds_.empty()) {
        const Found found = EmptyMessage(pos, tail);
        if (found != Found::none) {
            flags |= OutlineEntity::kNoMessage;
            return found;
        }
    }
    ++hidden_;
    OutlineEntity inner;
    inner.headerStart = pos;
    const Fields fields = ReadHeaders(pos);
    const Found found = Construct(pos, inner, fields, depth + 1, tail);
    --hidden_;
    return found;
}

std::vector<OutlineEntity> Scanner::Run()
{
    std::uint64_t pos = 0;
    const Fields fields = ReadHeaders(pos);
    if (pos > kLongestHeader) throw Unsure{};
    // A message that is no multipart is one part: the whole parse costs nothing more.
    if (fields.types.size() != 1 || MediaTypeOfValue(fields.types[0]).type != "multipart") throw Unsure{};
    Tail tail;
    Construct(pos, OutlineEntity{}, fields, 0, tail);
    return std::move(entities_);
}

std::uint64_t SizeOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) Fail(std::string("The message file cannot be read: ") + std::strerror(errno));
    return static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
}

bool IsLeaf(const OutlineEntity& entity)
{
    return entity.kind == OutlineEntity::Kind::leaf;
}

}  // namespace

MimeOutline ScanMimeOutline(int fd)
{
    EnsureGMime();
    MimeOutline outline;
    try {
        outline.entities = Scanner(fd, SizeOf(fd)).Run();
    } catch (const Unsure&) {
        return {};
    }
    outline.sure = true;
    outline.entities.shrink_to_fit();
    return outline;
}

std::vector<std::uint32_t> AttachmentEntities(const MimeOutline& outline)
{
    std::vector<std::uint32_t> found;
    for (std::uint32_t i = 0; i < outline.entities.size(); ++i) {
        const OutlineEntity& entity = outline.entities[i];
        if (entity.kind == OutlineEntity::Kind::message ||
            (IsLeaf(entity) && entity.Has(OutlineEntity::kAttachment)))
            found.push_back(i);
    }
    return found;
}

std::optional<std::uint32_t> FirstBodyEntity(const MimeOutline& outline, OutlineEntity::Text subtype)
{
    for (std::uint32_t i = 0; i < outline.entities.size(); ++i) {
        const OutlineEntity& entity = outline.entities[i];
        if (IsLeaf(entity) && entity.text == subtype && !entity.Has(OutlineEntity::kAttachment)) return i;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> CalendarEntities(const MimeOutline& outline)
{
    std::vector<std::uint32_t> found;
    for (std::uint32_t i = 0; i < outline.entities.size(); ++i) {
        const OutlineEntity& entity = outline.entities[i];
        if (IsLeaf(entity) && entity.text == OutlineEntity::Text::calendar &&
            !entity.Has(OutlineEntity::kAttachment))
            found.push_back(i);
    }
    return found;
}

}  // namespace outlook
