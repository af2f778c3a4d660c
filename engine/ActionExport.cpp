// Export an e-mail to a file, with its attachments and the export log.

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include <fmt/printf.h>

#include "engine/ActionPaths.h"
#include "engine/EmailProcessor.h"
#include "engine/ExportHtml.h"
#include "engine/ExportLog.h"
#include "engine/MAPIUtils.h"
#include "jobs/FileTools.h"
#include "platform/com/ComError.h"
#include "platform/runtime/Exception.h"

namespace fs = std::filesystem;

namespace {

/// The file extension and the save type of one export format.
struct ExportFormat {
    const char* extension;
    int saveType;
};

/// By SaveFormat: 0 text, 1 message file, 2 HTML, 3 and 4 RFC 822 (".eml" and ".mht" differ
/// only in the extension).
constexpr std::array<ExportFormat, 5> kExportFormats = {{
    {".txt", outlook::olTXT},
    {".msg", outlook::olMSG},
    {".htm", outlook::olHTML},
    {".eml", outlook::olRFC822},
    {".mht", outlook::olRFC822},
}};
static_assert(kExportFormats[4].saveType == kExportFormats[3].saveType);

/// Unknown formats are exported as text.
ExportFormat FormatOf(std::uint8_t SaveFormat)
{
    return SaveFormat < kExportFormats.size() ? kExportFormats[SaveFormat] : kExportFormats[0];
}

constexpr int kSaveFormatHtml = 2;

/// Beside an exported file "Name.Ext", its attachments go into the folder "Name-Attachments".
constexpr std::string_view kAttachmentFolderSuffix = "-Attachments";

/// Base + Middle + Ext, the name shortened so that it, and its attachment folder when there is
/// one, each fit one name part; held to the length limit.
std::string ExportCandidate(const std::string& Base, const std::string& Middle, const std::string& Ext,
                            bool AttachmentFolder)
{
    const std::size_t slash = Base.rfind('/') + 1;  // 0 without a folder
    const std::size_t tail =
        AttachmentFolder ? std::max(Ext.size(), kAttachmentFolderSuffix.size()) : Ext.size();
    const std::string stem =
        FitNamePart(std::string_view(Base).substr(slash), Middle, "", MaxNameBytes - tail);
    std::string fileName = Base.substr(0, slash) + stem + Ext;
    CheckPathLength(fileName);
    return fileName;
}

/// The attachment folder of an exported file "Name.Ext": "Name-Attachments".
std::string AttachmentFolderOf(const std::string& FileName, std::size_t ExtLength)
{
    return FileName.substr(0, FileName.size() - ExtLength) + std::string(kAttachmentFolderSuffix);
}

/// The attachment folder made for the export name being tried, removed again unless the
/// export took that name (another writer took the name first, or writing failed).
class AttachmentFolderClaim {
public:
    AttachmentFolderClaim() = default;
    AttachmentFolderClaim(const AttachmentFolderClaim&) = delete;
    AttachmentFolderClaim& operator=(const AttachmentFolderClaim&) = delete;
    ~AttachmentFolderClaim() { Drop(); }

    /// Makes `folder` for the name tried now; false when it exists (the number is passed).
    bool Make(const std::string& folder)
    {
        Drop();
        if (::mkdir(folder.c_str(), 0777) == 0) {
            made_ = folder;
            return true;
        }
        if (errno != EEXIST) RaiseLastOSError(folder);
        return false;
    }
    void Keep() { made_.clear(); }

private:
    void Drop()
    {
        if (!made_.empty()) ::rmdir(made_.c_str());
        made_.clear();
    }
    std::string made_;
};

void CreateParentFolders(const std::string& FileName)
{
    const fs::path folder = fs::path(FileName).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw EOSError(ec.value(), folder.string());
}

/// The name under which an export writes an attachment: its file name, cleaned; an attached
/// item is named after its display name (else its file name) with ".msg".
std::string ExportAttachmentName(outlook::IAttachment& Att)
{
    const std::string name = CleanFileName(ExtractNamePart(Att.Filename()));
    if (Att.Type() != outlook::olEmbeddedItem) return name;
    const std::string displayName = Att.DisplayName();
    return displayName.empty() ? name + ".msg" : CleanFileName(displayName + ".msg");
}

}  // namespace

void TEmailProcessor::ExportEmail(const SafeItemPtr& SafeItem, const RecipientsPtr& Recipients,
                                  const TOptions_ExportEmails& Part)
{
    FAction = actions::ExportingEmail;
    DoProgress();
    const ExportFormat format = FormatOf(Part.SaveFormat);
    const std::string ext = format.extension;
    const std::string base =
        JoinPath(ExpandHomeFolder(Part.DestPath), MaskFilePath(ExpandMask(Part.Mask, std::string())));
    const std::string first = ExportCandidate(base, "", ext, Part.AlsoAttachments);
    // The attachments are read only when they are written or logged: reading them parses the
    // whole message, which an export to a message file does not need otherwise.
    const bool log = Part.Log && !Part.LogPath.empty();
    const ComPtr<outlook::IAttachments> attachments =
        Part.AlsoAttachments || log ? SafeItem->Attachments() : ComPtr<outlook::IAttachments>();
    const std::int32_t attCount = attachments ? attachments->Count() : 0;
    const bool withFolder = Part.AlsoAttachments && attCount > 0;
    CreateParentFolders(first);
    const ExportTarget target{
        base, ext, Part.AlsoAttachments, withFolder, Part.SaveFormat == kSaveFormatHtml, format.saveType};
    const std::string fileName = Part.DuplicateMode == 0
                                     ? ExportUnderFreeName(SafeItem, Recipients, target)
                                     : WriteExportFile(SafeItem, Recipients, first, target);
    if (FItemDate != 0) {
        try {
            SetFileDateTime(fileName, FItemDate);
        } catch (...) {
            // the file's date is a courtesy; the export itself is written
        }
    }
    TStringList attFiles;
    if (withFolder) ExportAttachments(attachments, AttachmentFolderOf(fileName, ext.size()), attFiles);
    if (!Part.PrefixSubject.empty()) PrefixSubject(SafeItem, Part.PrefixSubject);
    if (log) WriteExportLog(ExpandHomeFolder(Part.LogPath), Part.SaveFormat, fileName, attCount, attFiles);
    ++FEmailsExported;
}

std::string TEmailProcessor::ExportUnderFreeName(const SafeItemPtr& SafeItem, const RecipientsPtr& Recipients,
                                                 const ExportTarget& Target)
{
    // With an attachment folder, a number is used only when its folder could be made too.
    AttachmentFolderClaim folder;
    const auto candidate = [&](int n) -> std::string {
        std::string name = ExportCandidate(Target.Base, n == 1 ? "" : fmt::sprintf(" - %d", n), Target.Ext,
                                           Target.FitFolder);
        if (Target.WithFolder && !folder.Make(AttachmentFolderOf(name, Target.Ext.size()))) return {};
        return name;
    };
    const std::string first = ExportCandidate(Target.Base, "", Target.Ext, Target.FitFolder);
    TNameNumbers::Sequence names(FNameNumbers, first, candidate, fs::path(first).parent_path().string(),
                                 false);
    std::string fileName = WriteExportFile(SafeItem, Recipients, first, Target, &names.Names());
    names.Taken();
    folder.Keep();
    return fileName;
}

std::string TEmailProcessor::WriteExportFile(const SafeItemPtr& SafeItem, const RecipientsPtr& Recipients,
                                             const std::string& FileName, const ExportTarget& Target,
                                             const FreeName* Names)
{
    if (!Target.HtmlPage || !SafeItem->HTMLBody().empty()) {
        if (Names) return SafeItem->SaveAsNew(*Names, Target.SaveType);
        SafeItem->SaveAs(FileName, Target.SaveType);
        return FileName;
    }
    return SaveHtmlPage(FileName, BuildHtmlFromBody(SafeItem->Body(), SafeItem, Recipients), Names);
}

void TEmailProcessor::ExportAttachments(const ComPtr<outlook::IAttachments>& Attachments,
                                        const std::string& AttDir, TStringList& AttFiles)
{
    const int count = Attachments->Count();
    for (int i = 1; i <= count; ++i) {
        const ComPtr<outlook::IAttachment> att = Attachments->Item(i);
        const std::string name = ExportAttachmentName(*att);
        FAction = fmt::sprintf(actions::SavingAttachment, name);
        DoProgress();
        // A file that cannot be written is passed over; any other failure (a path too long)
        // ends the export of this e-mail.
        std::string saved = SaveAttachmentFile(att, AttDir, name, 0, false, 0);
        if (!saved.empty()) AttFiles.Add(std::move(saved));
    }
}

void TEmailProcessor::PrefixSubject(const SafeItemPtr& SafeItem, const std::string& Prefix)
{
    if (!FMAPIUtils) throw ComError(E_POINTER);
    const ComPtr<outlook::IOutlookItem> item = SafeItem->Item();
    FMAPIUtils->SetMAPIProperty(item, qelutils::PR_SUBJECT, Prefix + item->Subject(), true);
}

void TEmailProcessor::WriteExportLog(const std::string& LogPath, std::uint8_t SaveFormat,
                                     const std::string& FileName, std::int32_t AttCount,
                                     const TStringList& AttFiles)
{
    TLogEntry entry;
    entry.SenderName = FSenderName;
    entry.SenderEmail = FSenderAddress;
    entry.RecipientName = FRecipientName;
    entry.RecipientEmail = FRecipientAddress;
    entry.Subject = FSubject;
    entry.DateSent = FItemDate;
    entry.MessageID = FMessageID;
    entry.OutlookFolder = FFolderPath;
    entry.FileType = SaveFormat;
    entry.Filename = FileName;
    entry.DateExported = Now();
    entry.AttCount = AttCount;
    entry.AttFiles = AttFiles;
    TExportLog log;
    log.AddEntry(LogPath, entry);
}
