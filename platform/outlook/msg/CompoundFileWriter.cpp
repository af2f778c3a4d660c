#include "platform/outlook/msg/CompoundFileWriter.h"

#include "platform/outlook/msg/MsgEncoding.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/TempFiles.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>

namespace msgfile {

namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kMiniSectorSize = 64;
constexpr std::size_t kMiniCutoff = 4096;  // streams this large or larger get sectors of their own
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMaxNameLength = 31;
constexpr std::uint32_t kSlotsPerTableSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderListSlots = 109;                          // table sectors named in the header
constexpr std::uint32_t kSlotsPerListSector = kSlotsPerTableSector - 1;  // the last names the next
// Writes of this size keep the system calls per file at one or two for most messages.
constexpr std::size_t kBufferSize = 256 * 1024;
// The directory records and the mini stream of most messages fit in memory of this size; a
// whole number of records, so that a record lies in memory or in the file, never in both.
constexpr std::size_t kSpoolBufferSize = 64 * 1024;
static_assert(kSpoolBufferSize % 128 == 0);

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kTableSector = 0xFFFFFFFD;
constexpr std::uint32_t kListSector = 0xFFFFFFFC;
constexpr std::uint32_t kLastSector = 0xFFFFFFFA;  // sector numbers above are marks
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

constexpr std::uint8_t kStorageType = 1;
constexpr std::uint8_t kStreamType = 2;
constexpr std::uint8_t kRootType = 5;
constexpr std::uint8_t kRed = 0;
constexpr std::uint8_t kBlack = 1;

// Where fields of a directory record lie: the links, and what is known only after the entry is added.
constexpr std::size_t kColourField = 67;
constexpr std::size_t kLeftField = 68;
constexpr std::size_t kRightField = 72;
constexpr std::size_t kChildField = 76;
constexpr std::size_t kClassIdField = 80;
constexpr std::size_t kStartField = 116;
constexpr std::size_t kSizeField = 120;

constexpr char kZeros[kSectorSize] = {};

constexpr std::uint32_t DivideRoundingUp(std::uint64_t value, std::uint64_t unit)
{
    return static_cast<std::uint32_t>((value + unit - 1) / unit);
}

std::uint32_t ListSectorsFor(std::uint32_t tables)
{
    return tables > kHeaderListSlots ? DivideRoundingUp(tables - kHeaderListSlots, kSlotsPerListSector) : 0;
}

[[noreturn]] void FailTooLarge(const std::string& path)
{
    throw Exception("Cannot write the message file \"" + path + "\": it would be too large.");
}

constexpr char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Directory order: shorter names first, then by the upper-case characters.
bool NameBefore(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return AsciiUpper(a[i]) < AsciiUpper(b[i]);
    }
    return false;
}

/// `table` as `slots` 4-byte entries, free ones after its end.
std::string TableBytes(const std::vector<std::uint32_t>& table, std::size_t slots)
{
    std::string out(slots * 4, '\xFF');
    for (std::size_t i = 0; i < table.size(); ++i) StoreLittleEndian(out.data() + 4 * i, table[i], 4);
    return out;
}

/// Table entry `i` of chains that each run over consecutive sectors, `ends` telling where.
std::uint32_t ChainSlot(const std::vector<bool>& ends, std::uint64_t i)
{
    if (i >= ends.size()) return kFreeSector;
    return ends[i] ? kEndOfChain : static_cast<std::uint32_t>(i + 1);
}

/// A directory record with what is known when the entry is added: its name and type; no
/// links, class id or sectors yet.
std::array<char, kEntrySize> EntryRecord(std::string_view name, std::uint8_t type)
{
    // Name (UTF-16, 64 bytes) and its size, type, colour, left, right and child, class id,
    // state bits and two times (all 0), start and size.
    std::array<char, kEntrySize> e{};
    for (std::size_t i = 0; i < name.size(); ++i) e[2 * i] = name[i];
    StoreLittleEndian(e.data() + 64, (name.size() + 1) * 2, 2);
    e[66] = static_cast<char>(type);
    e[67] = static_cast<char>(kBlack);
    for (const std::size_t link : {kLeftField, kRightField, kChildField})
        StoreLittleEndian(e.data() + link, kNoEntry, 4);
    StoreLittleEndian(e.data() + kStartField, kEndOfChain, 4);
    return e;
}

void PWriteAllOrThrow(int fd, std::string_view bytes, std::uint64_t at, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            RaiseLastOSError(path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
}

/// A scratch file for bytes that grow with the entries; `path` names the file being written in
/// errors.
UniqueFd OpenUnnamedTemp(const std::string& path)
{
    UniqueFd fd = OpenScratchFile();
    if (!fd) RaiseLastOSError(path);
    return fd;
}

}  // namespace

/// Bytes that grow with the number of entries: in a buffer, and in an unnamed temporary file
/// once they outgrow it. The file is made only then, so that a small message makes none.
class CompoundFileWriter::Spool {
public:
    explicit Spool(const std::string& path) : path_(path) {}

    std::uint64_t Size() const { return spilled_ + buffer_.size(); }

    void Append(std::string_view bytes)
    {
        if (buffer_.size() + bytes.size() > kSpoolBufferSize) Spill();
        buffer_.append(bytes);
    }

    /// Writes `bytes` over bytes appended before, from `at` on.
    void Patch(std::uint64_t at, std::string_view bytes)
    {
        if (at < spilled_) {
            const auto inFile =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), spilled_ - at));
            PWriteAllOrThrow(file_.Get(), bytes.substr(0, inFile), at, path_);
            bytes.remove_prefix(inFile);
            at += inFile;
        }
        std::memcpy(buffer_.data() + (at - spilled_), bytes.data(), bytes.size());
    }

    /// Calls `take` with all of the bytes, front to back, in pieces.
    template <class Take>
    void ForEachPiece(Take take) const
    {
        std::string piece(std::min<std::uint64_t>(spilled_, kSpoolBufferSize), '\0');
        for (std::uint64_t at = 0; at < spilled_;) {
            const std::size_t want = std::min<std::uint64_t>(piece.size(), spilled_ - at);
            const ssize_t n = ::pread(file_.Get(), piece.data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                RaiseLastOSError(path_);
            }
            take(std::string_view(piece.data(), static_cast<std::size_t>(n)));
            at += static_cast<std::uint64_t>(n);
        }
        take(std::string_view(buffer_));
    }

private:
    void Spill()
    {
        if (!file_) file_ = OpenUnnamedTemp(path_);
        WriteAllOrThrow(file_.Get(), buffer_, path_);
        spilled_ += buffer_.size();
        buffer_.clear();
    }

    const std::string& path_;
    UniqueFd file_;
    std::string buffer_;
    std::uint64_t spilled_ = 0;  ///< bytes in the file, before those of the buffer
};

CompoundFileWriter::CompoundFileWriter(int fd, std::string path)
    : fd_(fd),
      path_(std::move(path)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      used_(kHeaderSize),
      mini_(std::make_unique<Spool>(path_)),
      directory_(std::make_unique<Spool>(path_))
{
    std::memset(buffer_.get(), 0, kHeaderSize);
    const auto root = EntryRecord("Root Entry", kRootType);
    directory_->Append(std::string_view(root.data(), root.size()));
    entries_ = 1;
    open_.emplace_back(kRoot);
}

CompoundFileWriter::~CompoundFileWriter() = default;

CompoundFileWriter::EntryId CompoundFileWriter::AddEntry(EntryId parent, std::string_view name,
                                                         std::uint8_t type)
{
    OpenStorage& storage = OpenParent(parent, name);
    const EntryId id = entries_++;
    storage.names.append(name);
    storage.nameEnds.push_back(static_cast<std::uint32_t>(storage.names.size()));
    storage.children.push_back(id);
    const auto record = EntryRecord(name, type);
    directory_->Append(std::string_view(record.data(), record.size()));
    if (type == kStorageType) open_.emplace_back(id);
    return id;
}

/// The storage `parent`, once the storages opened inside it since are complete. Raises for a
/// stream, a complete storage, a stream still open or a name too long.
CompoundFileWriter::OpenStorage& CompoundFileWriter::OpenParent(EntryId parent, std::string_view name)
{
    const auto found = std::find_if(open_.rbegin(), open_.rend(),
                                    [parent](const OpenStorage& storage) { return storage.id == parent; });
    if (stream_ || found == open_.rend() || name.size() > kMaxNameLength)
        throw Exception("Cannot write the message file \"" + path_ + "\": bad entry \"" + std::string(name) +
                        "\".");
    while (open_.back().id != parent) {
        Complete(open_.back());
        open_.pop_back();
    }
    return open_.back();
}

/// Links the children of a storage that takes no more entries as a balanced tree in name order:
/// readers walk the tree by recursion, so that a storage of 100,000 children linked as one chain
/// would run them out of stack.
void CompoundFileWriter::Complete(const OpenStorage& storage)
{
    const std::vector<std::uint32_t>& ends = storage.nameEnds;
    const auto nameOf = [&](std::uint32_t i) {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(storage.names).substr(begin, ends[i] - begin);
    };
    std::vector<EntryId> sorted(ends.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(),
              [&nameOf](std::uint32_t a, std::uint32_t b) { return NameBefore(nameOf(a), nameOf(b)); });
    for (EntryId& child : sorted) child = storage.children[child];
    if (sorted.empty()) return;
    // Every level of such a tree is full but its deepest; that one is red when it is not full,
    // so that every path holds as many black entries.
    const int deepest = std::bit_width(sorted.size()) - 1;
    const bool full = std::has_single_bit(sorted.size() + 1);
    PatchEntry(storage.id, kChildField, LinkTree(sorted, 0, sorted.size(), 0, full ? -1 : deepest), 4);
}

/// Links `sorted[first, last)` as a tree whose root is the middle one, at `depth`; its root.
/// Entries at `redDepth` are red.
CompoundFileWriter::EntryId CompoundFileWriter::LinkTree(const std::vector<EntryId>& sorted,
                                                         std::size_t first, std::size_t last, int depth,
                                                         int redDepth)
{
    if (first == last) return kNoEntry;
    const std::size_t middle = first + (last - first) / 2;
    const EntryId root = sorted[middle];
    // A record is made with no links and black.
    if (const EntryId left = LinkTree(sorted, first, middle, depth + 1, redDepth); left != kNoEntry)
        PatchEntry(root, kLeftField, left, 4);
    if (const EntryId right = LinkTree(sorted, middle + 1, last, depth + 1, redDepth); right != kNoEntry)
        PatchEntry(root, kRightField, right, 4);
    if (depth == redDepth) PatchEntry(root, kColourField, kRed, 1);
    return root;
}

void CompoundFileWriter::PatchEntry(EntryId entry, std::size_t field, std::uint64_t value, int bytes)
{
    char encoded[8];
    StoreLittleEndian(encoded, value, bytes);
    directory_->Patch(std::uint64_t{entry} * kEntrySize + field, std::string_view(encoded, bytes));
}

void CompoundFileWriter::SetStart(EntryId entry, std::uint32_t start, std::uint64_t size)
{
    PatchEntry(entry, kStartField, start, 4);
    PatchEntry(entry, kSizeField, size, 8);
}

CompoundFileWriter::EntryId CompoundFileWriter::AddStorage(EntryId parent, std::string_view name)
{
    return AddEntry(parent, name, kStorageType);
}

void CompoundFileWriter::SetClassId(EntryId storage, const ClassId& classId)
{
    if (storage >= entries_)
        throw Exception("Cannot write the message file \"" + path_ + "\": no entry " +
                        std::to_string(storage) + ".");
    directory_->Patch(std::uint64_t{storage} * kEntrySize + kClassIdField,
                      std::string_view(reinterpret_cast<const char*>(classId.data()), classId.size()));
}

void CompoundFileWriter::AddStream(EntryId parent, std::string_view name, std::string_view bytes)
{
    const EntryId id = AddEntry(parent, name, kStreamType);
    SetStart(id, bytes.size() < kMiniCutoff ? AddToMiniStream(bytes) : WriteChain(bytes), bytes.size());
}

void CompoundFileWriter::BeginStream(EntryId parent, std::string_view name)
{
    stream_.emplace(AddEntry(parent, name, kStreamType));
}

void CompoundFileWriter::Append(std::string_view bytes)
{
    OpenStream& stream = stream_.value();
    stream.size += bytes.size();
    // A stream stays in memory while it may still be small; one of exactly the cut-off size
    // is large, which only its end tells.
    if (!stream.large && stream.head.size() + bytes.size() <= kMiniCutoff) {
        stream.head.append(bytes);
        return;
    }
    if (!stream.large) BecomeLarge(stream);
    Put(bytes);
}

void CompoundFileWriter::BecomeLarge(OpenStream& stream)
{
    stream.large = true;
    stream.start = SectorsWritten();
    Put(stream.head);
    std::string().swap(stream.head);
}

std::uint64_t CompoundFileWriter::EndStream()
{
    OpenStream stream = std::move(stream_.value());
    stream_.reset();
    if (stream.size > 0xFFFFFFFFu) FailTooLarge(path_);
    if (stream.large) {
        EndChain(stream.start);
        SetStart(stream.id, stream.start, stream.size);
    } else {
        SetStart(stream.id,
                 stream.size == kMiniCutoff ? WriteChain(stream.head) : AddToMiniStream(stream.head),
                 stream.size);
    }
    return stream.size;
}

void CompoundFileWriter::Put(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (used_ == kBufferSize) Flush();
        const std::size_t n = std::min(bytes.size(), kBufferSize - used_);
        std::memcpy(buffer_.get() + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void CompoundFileWriter::Flush()
{
    WriteAllOrThrow(fd_, std::string_view(buffer_.get(), used_), path_);
    flushed_ += used_;
    used_ = 0;
}

std::uint32_t CompoundFileWriter::SectorsWritten() const
{
    return static_cast<std::uint32_t>((flushed_ + used_ - kHeaderSize) / kSectorSize);
}

void CompoundFileWriter::EndChain(std::uint32_t first)
{
    const std::size_t partial = (flushed_ + used_) % kSectorSize;
    if (partial != 0) Put(std::string_view(kZeros, kSectorSize - partial));
    const std::uint64_t end = (flushed_ + used_ - kHeaderSize) / kSectorSize;
    if (end > kLastSector) FailTooLarge(path_);
    for (std::uint64_t sector = first; sector < end; ++sector) chainEnds_.push_back(sector + 1 == end);
}

template <class PutBytes>
std::uint32_t CompoundFileWriter::WriteChainWith(bool empty, PutBytes putBytes)
{
    if (empty) return kEndOfChain;
    const std::uint32_t first = SectorsWritten();
    putBytes();
    EndChain(first);
    return first;
}

std::uint32_t CompoundFileWriter::WriteChain(std::string_view bytes)
{
    return WriteChainWith(bytes.empty(), [this, bytes] { Put(bytes); });
}

std::uint32_t CompoundFileWriter::WriteChain(Spool& spool)
{
    return WriteChainWith(spool.Size() == 0, [this, &spool] {
        spool.ForEachPiece([this](std::string_view piece) { Put(piece); });
    });
}

std::uint32_t CompoundFileWriter::AddToMiniStream(std::string_view bytes)
{
    if (bytes.empty()) return kEndOfChain;
    const auto first = static_cast<std::uint32_t>(miniChainEnds_.size());
    mini_->Append(bytes);
    mini_->Append(
        std::string_view(kZeros, (kMiniSectorSize - bytes.size() % kMiniSectorSize) % kMiniSectorSize));
    const auto end = static_cast<std::uint32_t>(mini_->Size() / kMiniSectorSize);
    for (std::uint32_t sector = first; sector < end; ++sector) miniChainEnds_.push_back(sector + 1 == end);
    return first;
}

template <class ValueAt>
void CompoundFileWriter::PutSlots(std::uint64_t slots, ValueAt valueAt)
{
    char sector[kSectorSize];
    for (std::uint64_t first = 0; first < slots; first += kSlotsPerTableSector) {
        for (std::uint32_t k = 0; k < kSlotsPerTableSector; ++k)
            StoreLittleEndian(sector + 4 * k, valueAt(first + k), 4);
        Put(std::string_view(sector, kSectorSize));
    }
}

std::uint32_t CompoundFileWriter::WriteMiniTable()
{
    miniTableSectors_ = DivideRoundingUp(miniChainEnds_.size(), kSlotsPerTableSector);
    return WriteChainWith(miniTableSectors_ == 0, [this] {
        PutSlots(std::uint64_t{miniTableSectors_} * kSlotsPerTableSector,
                 [this](std::uint64_t i) { return ChainSlot(miniChainEnds_, i); });
    });
}

std::pair<std::uint32_t, std::uint32_t> CompoundFileWriter::WriteTables()
{
    const std::uint32_t data = SectorsWritten();
    // The table also covers its own sectors and those that list them.
    std::uint32_t tables = 0;
    for (;;) {
        const std::uint32_t needed =
            DivideRoundingUp(std::uint64_t{data} + tables + ListSectorsFor(tables), kSlotsPerTableSector);
        if (needed <= tables) break;
        tables = needed;
    }
    const std::uint32_t lists = ListSectorsFor(tables);
    if (std::uint64_t{data} + tables + lists > kLastSector) FailTooLarge(path_);
    PutSlots(std::uint64_t{tables} * kSlotsPerTableSector, [&](std::uint64_t i) {
        if (i < data) return ChainSlot(chainEnds_, i);
        if (i < std::uint64_t{data} + tables) return kTableSector;
        return i < std::uint64_t{data} + tables + lists ? kListSector : kFreeSector;
    });
    WriteTableList(data, tables, data + tables);
    return {data, tables};
}

void CompoundFileWriter::WriteTableList(std::uint32_t firstTable, std::uint32_t tables,
                                        std::uint32_t firstList)
{
    const std::uint32_t lists = ListSectorsFor(tables);
    std::vector<std::uint32_t> slots;
    slots.reserve(std::size_t{lists} * kSlotsPerTableSector);
    std::uint32_t table = kHeaderListSlots;
    for (std::uint32_t list = 0; list < lists; ++list) {
        for (std::uint32_t slot = 0; slot < kSlotsPerListSector; ++slot, ++table)
            slots.push_back(table < tables ? firstTable + table : kFreeSector);
        slots.push_back(list + 1 < lists ? firstList + list + 1 : kEndOfChain);
    }
    Put(TableBytes(slots, slots.size()));
}

std::string CompoundFileWriter::HeaderBytes(std::uint32_t tableStart, std::uint32_t tables) const
{
    static constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::string out(kSignature, 8);
    out.append(16, '\0');                // class id
    AppendLittleEndian(out, 0x003E, 2);  // minor version
    AppendLittleEndian(out, 3, 2);       // major version: 512-byte sectors
    AppendLittleEndian(out, 0xFFFE, 2);  // byte order
    AppendLittleEndian(out, 9, 2);       // sector size 2^9
    AppendLittleEndian(out, 6, 2);       // mini sector size 2^6
    out.append(6 + 4, '\0');             // reserved; directory sectors (0 with 512-byte sectors)
    AppendLittleEndian(out, tables, 4);
    AppendLittleEndian(out, directoryStart_, 4);
    AppendLittleEndian(out, 0, 4);  // transaction signature
    AppendLittleEndian(out, kMiniCutoff, 4);
    AppendLittleEndian(out, miniTableStart_, 4);
    AppendLittleEndian(out, miniTableSectors_, 4);
    const std::uint32_t lists = ListSectorsFor(tables);
    AppendLittleEndian(out, lists > 0 ? tableStart + tables : kEndOfChain, 4);
    AppendLittleEndian(out, lists, 4);
    std::vector<std::uint32_t> slots;
    for (std::uint32_t i = 0; i < std::min(tables, kHeaderListSlots); ++i) slots.push_back(tableStart + i);
    return out + TableBytes(slots, kHeaderListSlots);
}

void CompoundFileWriter::PutHeader(const std::string& header)
{
    if (flushed_ == 0) {
        // The whole file is still in the buffer, which kept room for the header.
        std::memcpy(buffer_.get(), header.data(), kHeaderSize);
        Flush();
        return;
    }
    Flush();
    PWriteAllOrThrow(fd_, std::string_view(header.data(), kHeaderSize), 0, path_);
}

void CompoundFileWriter::Finish()
{
    if (stream_) EndStream();
    for (auto storage = open_.rbegin(); storage != open_.rend(); ++storage) Complete(*storage);
    open_.clear();
    const std::uint64_t miniSize = mini_->Size();
    SetStart(kRoot, WriteChain(*mini_), miniSize);
    miniTableStart_ = WriteMiniTable();
    directoryStart_ = WriteChain(*directory_);
    const auto [tableStart, tables] = WriteTables();
    PutHeader(HeaderBytes(tableStart, tables));
}

}  // namespace msgfile
