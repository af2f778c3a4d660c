#pragma once
// Writes a compound file, the container of message files, front to back into a new file:
// 512-byte sectors, and streams under 4096 bytes packed into the mini stream in 64-byte
// pieces. A large stream goes to the file as it is written, so that it is never held in
// memory, as consecutive sectors; the directory and the mini stream go to the file a sector at
// a time as each sector fills, at the next free sector, so that their chains run between the
// streams' sectors (the allocation table links them). The mini stream's table and the
// allocation table follow at the end, and the header, which points at them, is written last.
//
// The directory holds the entries in depth-first order, each storage's children in the order
// they were added, linked as a balanced red-black tree in name order.
//
// Memory stays flat however many entries a file has: each directory entry is written as its
// final record as soon as it is added; its links, class id and sectors are patched in where the
// record lies (the open sector, the output buffer or the file). What stays in memory is a bit
// per sector, the sector numbers of the directory and the mini stream (4 bytes per 512) and the
// names of the children of the storages not yet complete. For that, entries are added depth
// first: adding an entry to a storage completes every storage opened inside it since, and a
// complete storage takes no more entries.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgfile {

class CompoundFileWriter {
public:
    using EntryId = std::uint32_t;
    using ClassId = std::array<std::uint8_t, 16>;
    static constexpr EntryId kRoot = 0;

    /// Writes into `fd`, a new and empty file open for writing (not closed here); `path`
    /// names it in errors.
    CompoundFileWriter(int fd, std::string path);
    ~CompoundFileWriter();
    CompoundFileWriter(const CompoundFileWriter&) = delete;
    CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

    /// A storage named `name` (ASCII, at most 31 characters) inside the storage `parent`, which
    /// must not be complete (see above).
    EntryId AddStorage(EntryId parent, std::string_view name);
    void SetClassId(EntryId storage, const ClassId& classId);
    /// A stream with all of its bytes.
    void AddStream(EntryId parent, std::string_view name, std::string_view bytes);
    /// A stream whose bytes come piece by piece through Append until EndStream; nothing
    /// else is added in between.
    void BeginStream(EntryId parent, std::string_view name);
    void Append(std::string_view bytes);
    /// Ends the open stream and returns its size.
    std::uint64_t EndStream();

    /// Writes the mini stream, the tables, the directory and the header. Raises EOSError
    /// when the file cannot be written, Exception when it would be too large.
    void Finish();

private:
    /// The directory or the mini stream: the sectors written so far and the one filling.
    struct ListedChain {
        std::vector<std::uint32_t> sectors;
        std::array<char, 512> open{};
        std::size_t filled = 0;  ///< bytes of `open` in use
    };
    /// A storage that may still take entries, with its children so far.
    struct OpenStorage {
        explicit OpenStorage(EntryId storage) : id(storage) {}
        EntryId id;
        std::string names;                    ///< the children's names one after another
        std::vector<std::uint32_t> nameEnds;  ///< where each child's name ends in `names`
        std::vector<EntryId> children;
    };
    struct OpenStream {
        explicit OpenStream(EntryId entry) : id(entry) {}
        EntryId id;
        bool large = false;
        std::uint32_t start = 0;  ///< first sector once the stream is large
        std::uint64_t size = 0;
        std::string head;  ///< the bytes of a stream that may still be small
    };

    EntryId AddEntry(EntryId parent, std::string_view name, std::uint8_t type);
    OpenStorage& OpenParent(EntryId parent, std::string_view name);
    void Complete(const OpenStorage& storage);
    EntryId LinkTree(const std::vector<EntryId>& sorted, std::size_t first, std::size_t last, int depth,
                     int redDepth);
    void SetStart(EntryId entry, std::uint32_t start, std::uint64_t size);
    void PatchEntry(EntryId entry, std::size_t field, std::uint64_t value, int bytes);
    /// Writes `bytes` over the record of `entry` from `field` on, where that record now lies.
    void PatchEntry(EntryId entry, std::size_t field, std::string_view bytes);
    void BecomeLarge(OpenStream& stream);

    void Put(std::string_view bytes);
    void Flush();
    std::uint32_t SectorsWritten() const;
    /// Pads to a whole sector and chains the sectors from `first` on in the table.
    void EndChain(std::uint32_t first);
    /// `bytes` as sectors of their own; the first sector, or the end mark when empty.
    std::uint32_t WriteChain(std::string_view bytes);
    /// Starts a chain, lets `putBytes` write its bytes, and ends it; the end mark when `empty`.
    template <class PutBytes>
    std::uint32_t WriteChainWith(bool empty, PutBytes putBytes);
    /// Adds `bytes` to the open sector of `chain`, writing each sector that fills at the next free one.
    void AppendToChain(ListedChain& chain, std::string_view bytes);
    void WriteOpenSector(ListedChain& chain);
    std::uint32_t AddToMiniStream(std::string_view bytes);
    /// Writes `slots` 4-byte table entries (a whole number of sectors), entry i being `valueAt(i)`.
    template <class ValueAt>
    void PutSlots(std::uint64_t slots, ValueAt valueAt);
    std::uint32_t WriteMiniTable();

    /// Writes the table sectors and the sectors that list them; returns the table sectors' first
    /// sector and their count.
    std::pair<std::uint32_t, std::uint32_t> WriteTables();
    void WriteTableList(std::uint32_t firstTable, std::uint32_t tables, std::uint32_t firstList);
    std::string HeaderBytes(std::uint32_t tableStart, std::uint32_t tables) const;
    void PutHeader(const std::string& header);

    int fd_;
    std::string path_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;              ///< bytes of buffer_ not yet written
    std::uint64_t flushed_ = 0;         ///< bytes of the file already written
    std::vector<bool> chainEnds_;       ///< per sector written: whether its consecutive chain ends there
    std::vector<bool> miniChainEnds_;   ///< the same per sector of the mini stream
    ListedChain mini_;                  ///< the mini stream
    ListedChain directory_;             ///< the directory records, in depth-first order
    EntryId entries_ = 0;               ///< how many entries there are
    std::vector<OpenStorage> open_;     ///< the storages not yet complete, the root first
    std::optional<OpenStream> stream_;  ///< the stream being written
    std::uint32_t miniTableStart_ = 0;
    std::uint32_t miniTableSectors_ = 0;
};

}  // namespace msgfile
