#include "engine/LnkTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/MaskExpansion.h"
#include "jobs/FileTools.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/TempFiles.h"
#include "platform/runtime/Text.h"
#include "platform/shell/ShellLink.h"

namespace fs = std::filesystem;

namespace {

const char* const kShortcutExtension = ".qel";
constexpr std::size_t kMaxPath = 260;
// Shell links are small; a larger file is read only this far, which keeps a hostile
// attachment from filling memory. The link info lies near the start.
constexpr std::size_t kMaxLinkBytes = 1 << 20;

std::string::size_type NameStart(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The name without its folder; a sender's "\" counts as a separator too.
std::string ExtractName(const std::string& path)
{
    return path.substr(NameStart(path));
}

// Position of the extension's dot in a name, or npos.
std::string::size_type ExtensionDot(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot < NameStart(name) ? std::string::npos : dot;
}

void CreateFolder(const std::string& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw EOSError(ec.value(), dir);
}

// What the link records of its target: description, and the target's times and size
// when it exists.
shell::ShellLinkData LinkFor(const std::string& target, const std::string& description)
{
    shell::ShellLinkData link;
    // A link holds text: the bytes of a name that is no UTF-8 (a Latin-1 folder) go escaped.
    link.targetPath = EscapeInvalidUtf8(target);
    link.description = description;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        link.fileSize = static_cast<std::uint32_t>(info.st_size);
        link.writeTime = shell::FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        link.accessTime = shell::FileTimeFromUnix(info.st_atim.tv_sec, info.st_atim.tv_nsec);
        link.creationTime = shell::FileTimeFromUnix(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
        if (S_ISDIR(info.st_mode)) link.fileAttributes = shell::kFileAttributeDirectory;
    }
    return link;
}

void DeleteQuietly(const std::string& path)
{
    ::unlink(path.c_str());
}

// Writes the link into the new file `linkPath`, which no other file may have; false (and no
// file) on failure. The file is not flushed to disk: it is read into the e-mail and removed
// right away, and the e-mail that then holds it is flushed when it is saved.
bool SaveLink(const std::string& linkPath, const shell::ShellLinkData& link)
{
    if (Utf8Length(linkPath) > kMaxPath) return false;
    const UniqueFd fd(::open(linkPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return false;
    if (WriteAll(fd.Get(), shell::WriteShellLink(link))) return true;
    DeleteQuietly(linkPath);
    return false;
}

std::string ReadLinkBytes(const std::string& path)
{
    const UniqueFd fd = OpenRegularFile(path);
    if (!fd) return {};
    std::string bytes;
    char chunk[64 * 1024];
    while (bytes.size() < kMaxLinkBytes) {
        const ssize_t n = ::read(fd.Get(), chunk, std::min(sizeof chunk, kMaxLinkBytes - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace

std::string ShortcutFileName(const std::string& FileName)
{
    std::string name = ExtractName(FileName);
    if (name.empty()) name = EmptyFileNamePart;  // the name a file without one is saved under
    const std::size_t dot = std::min(ExtensionDot(name), name.size());
    name = FitNamePart(std::string_view(name).substr(0, dot), "", std::string_view(name).substr(dot),
                       MaxNameBytes - std::strlen(kShortcutExtension));
    if (const auto fittedDot = ExtensionDot(name); fittedDot != std::string::npos) name[fittedDot] = '-';
    return name + kShortcutExtension;
}

std::string ShortcutFolder()
{
    const std::string folder = JoinPath(GetTempDir(), "Trovanta");
    CreateFolder(folder);
    // Only the system's own files are here: what killed runs left behind goes.
    RemoveLeftOverTempFiles(folder);
    return folder;
}

std::string CreateShortcut(const std::string& Target, const std::string& FileName)
{
    // A name of its own: no other shortcut, of this process or another, is ever written there.
    const std::string linkPath = OwnTempFileName(ShortcutFolder()).string();
    if (!SaveLink(linkPath, LinkFor(Target, FileName))) throw Exception(ShortcutErrorText);
    return linkPath;
}

std::string ReadShortcutTarget(const std::string& LinkFile)
{
    try {
        const auto link = shell::ReadShellLink(ReadLinkBytes(LinkFile));
        if (!link) return {};
        std::string target = UnescapeInvalidUtf8(link->targetPath);
        return Utf8Length(target) > kMaxPath ? std::string() : target;
    } catch (...) {
        return {};
    }
}

std::string ReadShortcutDescription(const std::string& LinkFile)
{
    try {
        const auto link = shell::ReadShellLink(ReadLinkBytes(LinkFile));
        return link ? link->description : std::string();
    } catch (...) {
        return {};
    }
}

std::string ResolveShortcut(const std::string& LinkFile)
{
    std::string target = ReadShortcutTarget(LinkFile);
    const std::string name = ExtractName(LinkFile);
    const auto dot = ExtensionDot(name);
    if (!target.empty() || (dot != std::string::npos && SameTextAscii(name.substr(dot), ".pif")))
        return target;
    // Only a file's bytes can be a link: a pipe or device is neither read nor copied.
    struct stat info {};
    if (::stat(LinkFile.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return {};

    // The copy's name is this process's own, so that two runs never read each other's copy.
    const std::string runFolder = JoinPath(ShortcutFolder(), "Run");
    CreateFolder(runFolder);
    RemoveLeftOverTempFiles(runFolder);
    const std::string copy = OwnTempFileName(runFolder).string();
    FileCopy(LinkFile, copy, true);
    target = ReadShortcutTarget(copy);
    FileDelete(copy);
    return target;
}

std::string ShortcutNameToFileName(const std::string& LinkName)
{
    std::string name = LinkName;
    if (const auto dot = ExtensionDot(name); dot != std::string::npos) name.erase(dot);
    const auto dash = name.rfind('-');
    if (dash != std::string::npos && dash >= NameStart(name)) name[dash] = '.';
    return name;
}
