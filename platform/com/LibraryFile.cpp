/*
 * Checks an ELF library's length against what its headers need before it is loaded. NeededLength
 * takes the largest end among the file header, the program and section header tables, and the
 * loaded segments. TruncatedLibraryReason compares that end with the file's size.
 */
#include "platform/com/LibraryFile.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "platform/runtime/FileIO.h"

namespace {

/// Reads exactly `size` bytes at `offset`; false when the file has fewer.
bool ReadAt(int fd, std::uint64_t offset, void* into, std::size_t size)
{
    // A short read at the end of the file and a read error both give false, since pread then
    // returns fewer bytes or -1.
    return ::pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

/// The length the headers of an ELF file of class `Ehdr`/`Phdr` ask for; nothing when the
/// headers themselves cannot be read.
template <class Ehdr, class Phdr>
std::optional<std::uint64_t> NeededLength(int fd)
{
    Ehdr header{};
    if (!ReadAt(fd, 0, &header, sizeof header)) return std::nullopt;
    std::uint64_t needed = sizeof header;
    // Table ends are computed in 64 bits so the product cannot overflow the header's narrow
    // fields. For example, 56 entries of 56 bytes at offset 64 need 3200 bytes.
    needed =
        std::max<std::uint64_t>(needed, header.e_phoff + std::uint64_t{header.e_phnum} * header.e_phentsize);
    needed =
        std::max<std::uint64_t>(needed, header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize);
    // Program headers of an unexpected entry size are not parsed, and the table ends alone decide.
    if (header.e_phentsize != sizeof(Phdr)) return needed;
    for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
        Phdr segment{};
        // A program header that cannot be read stops the scan. The needed length already covers
        // the whole table, so the size check then fails.
        if (!ReadAt(fd, header.e_phoff + i * sizeof segment, &segment, sizeof segment)) return needed;
        if (segment.p_type == PT_LOAD)
            needed = std::max<std::uint64_t>(needed, segment.p_offset + segment.p_filesz);
    }
    return needed;
}

}  // namespace

std::string TruncatedLibraryReason(const std::string& path)
{
    struct stat info {};
    const UniqueFd fd = OpenRegularFile(path, &info);
    unsigned char ident[EI_NIDENT] = {};
    if (!fd || !ReadAt(fd.Get(), 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return {};
    // Every class other than ELFCLASS64 is read with the 32-bit layout.
    const std::optional<std::uint64_t> needed = ident[EI_CLASS] == ELFCLASS64
                                                    ? NeededLength<Elf64_Ehdr, Elf64_Phdr>(fd.Get())
                                                    : NeededLength<Elf32_Ehdr, Elf32_Phdr>(fd.Get());
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // When even the file header cannot be read, needed is empty and the file is reported as cut
    // short, with "more" as the length asked for.
    if (needed && size >= *needed) return {};
    return fmt::format("the file is cut short: it has {} bytes, and its ELF headers ask for {}", size,
                       needed ? fmt::format("{}", *needed) : std::string("more"));
}
