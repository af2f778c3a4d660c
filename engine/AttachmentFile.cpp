// Writing one attachment to a disk file: the size check, duplicate names taken without ever
// replacing a file, overwriting without ever losing the old file, and the file's date.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/DurableSaves.h"
#include "engine/EmailProcessor.h"
#include "engine/FreeNames.h"
#include "engine/MaskExpansion.h"
#include "jobs/FileTools.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/TempFiles.h"

namespace fs = std::filesystem;

namespace {

/// A file that is deleted when the object ends, whatever path the code took.
class ScopedFile {
public:
    explicit ScopedFile(std::string path) : path_(std::move(path)) {}
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    ~ScopedFile()
    {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove(path_, ec);  // a failed delete is ignored
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

/// Lets the attachment write itself to `path`; false when the call failed or wrote nothing.
bool TrySaveAsFile(outlook::IAttachment& attachment, const std::string& path)
{
    try {
        attachment.SaveAsFile(path);
    } catch (...) {
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

[[noreturn]] void FailSavedFile(const fs::path& target)
{
    RaiseLastOSError(target.string());
}

/// Copies the file `from` into `file`.
void CopyInto(const std::string& from, AtomicFile& file)
{
    const UniqueFd in = OpenRegularFile(from);
    if (!in) RaiseLastOSError(from);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseLastOSError(from);
        if (n == 0) return;
        file.Write(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

/// Dir/Base + Middle + Ext, the name shortened to fit one name part and held to the length limit.
std::string Candidate(const std::string& dir, const std::string& base, const std::string& middle,
                      const std::string& ext)
{
    std::string candidate = JoinPath(dir, FitNamePart(base, middle, ext));
    CheckPathLength(candidate);
    return candidate;
}

/// Creates `folder` and the folders above it that are missing; with `durable`, notes the
/// folder above each one made, whose new entry must reach the disk too.
void CreateFolders(const std::string& folder, TDurableSaves* durable)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    std::vector<fs::path> missing;
    for (fs::path dir = folder; !dir.empty() && !fs::exists(dir, ec); dir = dir.parent_path()) {
        missing.push_back(dir);
        if (!dir.has_relative_path()) break;
    }
    fs::create_directories(folder, ec);
    if (ec) throw EOSError(ec.value(), folder);
    if (!durable) return;
    for (const fs::path& dir : missing)
        durable->AddFolder(dir.has_parent_path() ? dir.parent_path().string() : ".");
}

/// Gives a saved file the e-mail's date: a courtesy, the file itself is written either way.
void SetDateQuietly(const std::string& path, TDateTime date)
{
    try {
        SetFileDateTime(path, date);
    } catch (...) {
    }
}

}  // namespace

std::string TEmailProcessor::SaveAttachmentFile(const ComPtr<outlook::IAttachment>& Attachment,
                                                const std::string& Dir, const std::string& FileName,
                                                std::uint8_t DuplicateMode, bool CheckSize,
                                                std::int32_t MinSizeKB, bool LeavesTheEmail)
{
    std::optional<ScopedFile> temp;
    if (CheckSize) {
        temp.emplace(CreateTempFileName("TMP"));
        if (!TrySaveAsFile(*Attachment, temp->Path())) return {};
        if (FileSizeOf(temp->Path()) < static_cast<std::int64_t>(MinSizeKB) * 1024) return {};
    }
    const std::string ext = ExtractExtension(FileName);
    const std::string base = FileName.substr(0, FileName.size() - ext.size());
    const std::string first = Candidate(Dir, base, "", ext);
    const std::string folder = fs::path(first).parent_path().string();
    CreateFolders(folder, LeavesTheEmail ? &FDurableSaves : nullptr);

    // Overwriting replaces a file only where the attachment stays in the e-mail; a file that is
    // to be its only copy never replaces one, whoever wrote it.
    const bool overwrite = DuplicateMode != 0 && !LeavesTheEmail;
    const std::string from = temp ? temp->Path() : std::string();
    const std::string savedPath =
        overwrite ? OverwriteAttachmentFile(*Attachment, first, from)
                  : SaveUnderFreeName(*Attachment, Dir, base, ext, DuplicateMode != 0, from);
    if (savedPath.empty()) return {};
    SetDateQuietly(savedPath, FItemDate);
    if (LeavesTheEmail) {
        // The file leaves the e-mail: it and its name reach the disk before the e-mail is replaced.
        FDurableSaves.AddFile(savedPath);
        FDurableSaves.AddFolder(fs::path(savedPath).parent_path().string());
    }
    return savedPath;
}

std::string TEmailProcessor::OverwriteAttachmentFile(outlook::IAttachment& Attachment,
                                                     const std::string& Path, const std::string& From)
{
    if (From.empty()) return TrySaveAsFile(Attachment, Path) ? Path : std::string();
    AtomicFile file(fs::path(Path).parent_path(), Path, std::nullopt, FailSavedFile);
    CopyInto(From, file);
    file.Commit(false);
    return Path;
}

std::string TEmailProcessor::SaveUnderFreeName(outlook::IAttachment& Attachment, const std::string& Dir,
                                               const std::string& Base, const std::string& Ext,
                                               bool KeepEqual, const std::string& From)
{
    TNameNumbers::Sequence names(
        FNameNumbers, Candidate(Dir, Base, "", Ext),
        [&](int n) { return Candidate(Dir, Base, n == 1 ? "" : " - " + std::to_string(n), Ext); },
        fs::path(Candidate(Dir, Base, "", Ext)).parent_path().string(), KeepEqual);
    std::string saved;
    if (!From.empty()) {
        AtomicFile file(names.Names().folder, names.Names().folder, NewFileMode(), FailSavedFile);
        CopyInto(From, file);
        saved = file.CommitUnderFreeName(false, names.Names()).string();
    } else {
        try {
            saved = Attachment.SaveAsNewFile(names.Names());
        } catch (...) {
            names.RethrowNaming();  // a name too long ends the action; a failed write does not
            return {};
        }
    }
    names.Taken();
    return saved;
}
