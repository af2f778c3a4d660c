#include "platform/outlook/msg/CompoundFileWriter.h"

#include "platform/outlook/msg/MsgEncoding.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>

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
// Writes of this size keep the system calls per file at one or two for most messages. A whole
// number of sectors, so that a directory record lies in the buffer or in the file, never in both.
constexpr std::size_t kBufferSize = 256 * 1024;
static_assert(kBufferSize % kSectorSize == 0);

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

/// Appends the 4-byte table entries `first` to `first + count`, entry i being `valueAt(i)`.
template <class ValueAt>
void AppendSlots(std::string& out, std::uint64_t first, std::uint64_t count, ValueAt valueAt)
{
    for (std::uint64_t i = first; i < first + count; ++i) AppendLittleEndian(out, valueAt(i), 4);
}

/// Table entry `i` of chains that each run over consecutive sectors, `ends` telling where.
std::uint32_t ChainSlot(const std::vector<bool>& ends, std::uint64_t i)
{
    if (i >= ends.size()) return kFreeSector;
    return ends[i] ? kEndOfChain : static_cast<std::uint32_t>(i + 1);
}

/// The table entries of a chain whose sectors are listed, asked for sector by sector in
/// increasing order.
class ListedChainSlots {
public:
    explicit ListedChainSlots(const std::vector<std::uint32_t>& sectors) : sectors_(sectors) {}

    /// The entry of `sector` when it belongs to the chain.
    std::optional<std::uint32_t> At(std::uint64_t sector)
    {
        if (next_ == sectors_.size() || sectors_[next_] != sector) return std::nullopt;
        ++next_;
        return next_ < sectors_.size() ? sectors_[next_] : kEndOfChain;
    }

private:
    const std::vector<std::uint32_t>& sectors_;
    std::size_t next_ = 0;
};

/// The record of an unused directory entry: no name, no links.
std::array<char, kEntrySize> EmptyRecord()
{
    std::array<char, kEntrySize> e{};
    for (const std::size_t link : {kLeftField, kRightField, kChildField})
        StoreLittleEndian(e.data() + link, kNoEntry, 4);
    return e;
}

/// A directory record with what is known when the entry is added: its name and type; no
/// links, class id or sectors yet.
std::array<char, kEntrySize> EntryRecord(std::string_view name, std::uint8_t type)
{
    // Name (UTF-16, 64 bytes) and its size, type, colour, left, right and child, class id,
    // state bits and two times (all 0), start and size.
    std::array<char, kEntrySize> e = EmptyRecord();
    for (std::size_t i = 0; i < name.size(); ++i) e[2 * i] = name[i];
    StoreLittleEndian(e.data() + 64, (name.size() + 1) * 2, 2);
    e[66] = static_cast<char>(type);
    e[67] = static_cast<char>(kBlack);
    StoreLittleEndian(e.data() + kStartField, kEndOfChain, 4);
    return e;
}

}  // namespace

CompoundFileWriter::CompoundFileWriter(int fd, std::string path)
    : fd_(fd),
      path_(std::move(path)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      used_(kHeaderSize)
{
    std::memset(buffer_.get(), 0, kHeaderSize);
    const auto root = EntryRecord("Root Entry", kRootType);
    AppendToChain(directory_, std::string_view(root.data(), root.size()));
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
    AppendToChain(directory_, std::string_view(record.data(), record.size()));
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
    // The colour and the two links lie side by side: one patch.
    static_assert(kLeftField == kColourField + 1 && kRightField == kLeftField + 4);
    char links[9];
    links[0] = static_cast<char>(depth == redDepth ? kRed : kBlack);
    StoreLittleEndian(links + 1, LinkTree(sorted, first, middle, depth + 1, redDepth), 4);
    StoreLittleEndian(links + 5, LinkTree(sorted, middle + 1, last, depth + 1, redDepth), 4);
    PatchEntry(root, kColourField, std::string_view(links, sizeof links));
    return root;
}

void CompoundFileWriter::PatchEntry(EntryId entry, std::size_t field, std::uint64_t value, int bytes)
{
    char encoded[8];
    StoreLittleEndian(encoded, value, bytes);
    PatchEntry(entry, field, std::string_view(encoded, static_cast<std::size_t>(bytes)));
}

void CompoundFileWriter::PatchEntry(EntryId entry, std::size_t field, std::string_view bytes)
{
    constexpr std::size_t kPerSector = kSectorSize / kEntrySize;
    const std::size_t index = entry / kPerSector;
    const std::size_t inSector = entry % kPerSector * kEntrySize + field;
    if (index == directory_.sectors.size()) {
        std::memcpy(directory_.open.data() + inSector, bytes.data(), bytes.size());
        return;
    }
    const std::uint64_t at = kHeaderSize + std::uint64_t{directory_.sectors[index]} * kSectorSize + inSector;
    // The buffer starts at a sector's start, so that a record lies wholly in it or before it.
    if (at >= flushed_)
        std::memcpy(buffer_.get() + (at - flushed_), bytes.data(), bytes.size());
    else
        PWriteAllOrThrow(fd_, bytes, at, path_);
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
    PatchEntry(storage, kClassIdField,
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

void CompoundFileWriter::AppendToChain(ListedChain& chain, std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kSectorSize - chain.filled);
        std::memcpy(chain.open.data() + chain.filled, bytes.data(), n);
        chain.filled += n;
        bytes.remove_prefix(n);
        if (chain.filled == kSectorSize) WriteOpenSector(chain);
    }
}

void CompoundFileWriter::WriteOpenSector(ListedChain& chain)
{
    // A large stream's sectors are consecutive: nothing is added to the directory or the mini
    // stream while one is open.
    if (stream_ && stream_->large) throw std::logic_error("sector written inside a large stream");
    const std::uint32_t sector = SectorsWritten();
    if (sector > kLastSector) FailTooLarge(path_);
    chain.sectors.push_back(sector);
    chainEnds_.push_back(true);  // not read: the table links the chain from its list
    Put(std::string_view(chain.open.data(), kSectorSize));
    chain.filled = 0;
}

std::uint32_t CompoundFileWriter::AddToMiniStream(std::string_view bytes)
{
    if (bytes.empty()) return kEndOfChain;
    const auto first = static_cast<std::uint32_t>(miniChainEnds_.size());
    AppendToChain(mini_, bytes);
    AppendToChain(mini_, std::string_view(
                             kZeros, (kMiniSectorSize - bytes.size() % kMiniSectorSize) % kMiniSectorSize));
    const auto end = first + DivideRoundingUp(bytes.size(), kMiniSectorSize);
    for (std::uint32_t sector = first; sector < end; ++sector) miniChainEnds_.push_back(sector + 1 == end);
    return first;
}

template <class ValueAt>
void CompoundFileWriter::PutSlots(std::uint64_t slots, ValueAt valueAt)
{
    std::string sector;
    sector.reserve(kSectorSize);
    for (std::uint64_t first = 0; first < slots; first += kSlotsPerTableSector) {
        sector.clear();
        AppendSlots(sector, first, kSlotsPerTableSector, valueAt);
        Put(sector);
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
    ListedChainSlots directory(directory_.sectors);
    ListedChainSlots mini(mini_.sectors);
    PutSlots(std::uint64_t{tables} * kSlotsPerTableSector, [&](std::uint64_t i) {
        if (const auto slot = directory.At(i)) return *slot;
        if (const auto slot = mini.At(i)) return *slot;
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
    // Each list sector names the next table sectors and, in its last entry, the next list sector.
    const std::uint32_t lists = ListSectorsFor(tables);
    PutSlots(std::uint64_t{lists} * kSlotsPerTableSector, [&](std::uint64_t i) {
        const std::uint64_t list = i / kSlotsPerTableSector;
        const std::uint64_t slot = i % kSlotsPerTableSector;
        if (slot == kSlotsPerListSector)
            return list + 1 < lists ? static_cast<std::uint32_t>(firstList + list + 1) : kEndOfChain;
        const std::uint64_t table = kHeaderListSlots + list * kSlotsPerListSector + slot;
        return table < tables ? static_cast<std::uint32_t>(firstTable + table) : kFreeSector;
    });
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
    AppendLittleEndian(out, directory_.sectors.front(), 4);
    AppendLittleEndian(out, 0, 4);  // transaction signature
    AppendLittleEndian(out, kMiniCutoff, 4);
    AppendLittleEndian(out, miniTableStart_, 4);
    AppendLittleEndian(out, miniTableSectors_, 4);
    const std::uint32_t lists = ListSectorsFor(tables);
    AppendLittleEndian(out, lists > 0 ? tableStart + tables : kEndOfChain, 4);
    AppendLittleEndian(out, lists, 4);
    AppendSlots(out, 0, kHeaderListSlots, [&](std::uint64_t i) {
        return i < tables ? static_cast<std::uint32_t>(tableStart + i) : kFreeSector;
    });
    return out;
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
    if (mini_.filled != 0) AppendToChain(mini_, std::string_view(kZeros, kSectorSize - mini_.filled));
    SetStart(kRoot, mini_.sectors.empty() ? kEndOfChain : mini_.sectors.front(),
             std::uint64_t{miniChainEnds_.size()} * kMiniSectorSize);
    miniTableStart_ = WriteMiniTable();
    const auto empty = EmptyRecord();
    while (directory_.filled != 0) AppendToChain(directory_, std::string_view(empty.data(), empty.size()));
    const auto [tableStart, tables] = WriteTables();
    PutHeader(HeaderBytes(tableStart, tables));
}

}  // namespace msgfile
