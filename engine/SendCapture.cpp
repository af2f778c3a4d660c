// The send capture: shortcut attachments replaced by the files they point to.

#include "engine/SendCapture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/LnkTools.h"
#include "engine/MaskExpansion.h"
#include "jobs/FileTools.h"
#include "platform/com/ComError.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/TempFiles.h"
#include "platform/runtime/Text.h"

namespace {

/// Deletes a working file when it goes out of scope, also after an exception; a failed
/// delete is ignored (it must not hide the error that is on its way).
class WorkFile {
public:
    explicit WorkFile(std::string path) : path_(std::move(path)) {}
    ~WorkFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

/// A name of this process's own for a short-lived copy in the working folder ("Trovanta" in
/// the private temporary folder), so that two processes never use each other's copies; one
/// that a killed run left behind is removed by a later one.
std::string WorkFileName()
{
    return OwnTempFileName(ShortcutFolder()).string();
}

/// A shortcut's target counts only when it is a regular file: a shortcut comes from
/// strangers, and a folder, device, pipe or socket must never be read as an attachment.
bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/// The folder part of a path, ending with its separator; the target of a shortcut made on
/// Windows ("C:\Docs\a.doc") has its folders after a backslash.
std::string FolderWithSlash(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// A name made of dots and blanks only never reaches the file system as such.
std::string SafeFileName(const std::string& name)
{
    if (name.find_first_not_of(". ") == std::string::npos) return EmptyFileNamePart;
    return name;
}

/// Saves the attachment into the working folder and reads the shortcut it holds (an empty
/// target when it holds none). The working copy is deleted again.
TSendCapture::TShortcut ReadAttachedShortcut(outlook::IAttachment& attachment)
{
    const WorkFile linkCopy(WorkFileName());
    attachment.SaveAsFile(linkCopy.Path());
    return {ResolveShortcut(linkCopy.Path()), ReadShortcutDescription(linkCopy.Path()),
            ShortcutFileDigest(linkCopy.Path())};
}

/// The name the file had before the shortcut replaced it: the whole name the shortcut holds
/// (colons and all, however long), else the one the shortcut's own name gives. Only a name:
/// a sender may have written a path.
std::string OriginalName(const std::string& description, const std::string& attName)
{
    const std::size_t slash = description.find_last_of("/\\");
    const std::string held = slash == std::string::npos ? description : description.substr(slash + 1);
    return SafeFileName(held.empty() ? ShortcutNameToFileName(ExtractNamePart(attName)) : held);
}

/// Attaches Source under Name (an attached e-mail as an e-mail) through a working name of its
/// own: a second name of the file where both folders lie on one file system, else a copy; the
/// working name is deleted again.
void AttachOriginal(outlook::IAttachments& attachments, const std::string& source, const std::string& name,
                    bool attachedEmail)
{
    const WorkFile copy(WorkFileName());
    // The link is made to the file itself, never to a symbolic link that Source may be.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, copy.Path().c_str(), AT_SYMLINK_FOLLOW) != 0)
        FileCopy(source, copy.Path(), true);
    if (attachedEmail) {
        try {
            attachments.Add(copy.Path(), outlook::olEmbeddedItem, std::nullopt, name);
            return;
        } catch (const ComError&) {
            // the file holds no e-mail any more: it goes back as the file it is
        }
    }
    attachments.Add(copy.Path(), outlook::olByValue, std::nullopt, name);
}

}  // namespace

std::string SearchPathFilePath()
{
    return JoinPath(GetWindowsDir(), SearchPathFileName);
}

TSendCapture::TSendCapture(TShortcutPrompts& Prompts) : FPrompts(Prompts) {}

void TSendCapture::ProcessItem(const ComPtr<outlook::IOutlookItem>& Item)
{
    if (Item->Class() != outlook::olMail || FOptions.ReplaceMode == 2) return;
    FSearchPaths.LoadFromFile(SearchPathFilePath());
    FTrustedFolders = LoadSavedFolders();
    const ComPtr<outlook::IAttachments> attachments = Item->Attachments();
    for (int i = attachments->Count(); i >= 1; --i) ReplaceShortcut(attachments, i, true, true);
}

bool TSendCapture::ReplaceShortcut(const ComPtr<outlook::IAttachments>& Attachments, int Index,
                                   bool AllowKeep, bool AllowRemove)
{
    const ComPtr<outlook::IAttachment> attachment = Attachments->Item(Index);
    const std::string attName = attachment->Filename();
    if (!SameText(ExtractExtension(attName), ".qel")) return false;

    const TShortcut shortcut = ReadAttachedShortcut(*attachment);
    if (shortcut.Target.empty()) return false;  // left in place without a question
    // Asked, the user decides on the file shown; unasked, only the system's own shortcuts serve.
    const bool asked = FOptions.ReplaceMode == 0;
    const std::string resolved = CanonicalPath(shortcut.Target);
    if (!ConfirmReplace(attName, resolved.empty() ? shortcut.Target : resolved)) return false;

    TLocated located = LocateFile(attName, shortcut.Target, AllowKeep, AllowRemove);
    if (located.Attach && !asked) {
        located.Source = Admit(located, shortcut, attName);  // the very file that was judged
        if (located.Source.empty()) return false;
    }
    if (located.Attach)
        AttachOriginal(*Attachments, located.Source, OriginalName(shortcut.Description, attName),
                       IsAttachedEmail(shortcut));
    if (located.Remove) attachment->Delete();
    return located.Attach;
}

bool TSendCapture::ConfirmReplace(const std::string& AttName, const std::string& OrgPath)
{
    switch (FOptions.ReplaceMode) {
        case 0: {
            const int answer = FPrompts.ConfirmReplace(AttName, OrgPath);
            if (answer == prompt::mrCancel) throw EAbort();
            if (answer == prompt::mrYesToAll) {
                FOptions.ReplaceMode = 1;
                return true;
            }
            return answer != prompt::mrNo;
        }
        case 1:
        case 3:
            return true;
        default:
            return false;
    }
}

TShortcutRecord& TSendCapture::Record()
{
    if (FLendRecord) return FLendRecord();
    if (!FOwnRecord) FOwnRecord = TShortcutRecord::Load();
    return *FOwnRecord;
}

bool TSendCapture::IsAttachedEmail(const TShortcut& Shortcut)
{
    const TShortcutTarget* recorded = Record().Find(Shortcut.Digest);
    return recorded && recorded->AttachedEmail;
}

std::string TSendCapture::Admit(const TLocated& Located, const TShortcut& Shortcut, const std::string& AttName)
{
    const std::string resolved = CanonicalPath(Located.Source);
    if (resolved.empty()) return {};
    if (IsOwnShortcut(Located, resolved, Shortcut)) return resolved;
    if (FOptions.ReplaceMode != 1) {
        if (OnShortcutRefused) OnShortcutRefused(ShortcutOutsideText + Shortcut.Target);
        return {};
    }
    // Whoever made this shortcut, the user decides whether its file leaves with the e-mail.
    const int answer = FPrompts.ConfirmReplace(AttName, resolved);
    if (answer == prompt::mrCancel) throw EAbort();
    return answer == prompt::mrNo ? std::string() : resolved;
}

bool TSendCapture::IsOwnShortcut(const TLocated& Located, const std::string& File, const TShortcut& Shortcut)
{
    const bool mapped = Located.Source != Shortcut.Target;
    const TShortcutTarget* recorded = Record().Find(Shortcut.Digest);
    if (recorded && !mapped && IsSameTarget(File, *recorded)) return true;
    // The user's own mapping of moved folders: the search paths as they are now.
    TTrustedFolders searchRoots;
    searchRoots.AddSearchPaths(FSearchPaths);
    if (!searchRoots.Admit(File).empty()) return true;
    return !mapped && IsEarlierShortcut(File, Shortcut);
}

bool TSendCapture::IsEarlierShortcut(const std::string& File, const TShortcut& Shortcut)
{
    if (FTrustedFolders.Admit(File).empty() || !Record().Predates(File)) return false;
    // From now on the record knows it, whatever happens to the file's change time.
    if (const auto target = IdentifyTarget(File)) Record().Add(Shortcut.Digest, *target);
    return true;
}

TSendCapture::TLocated TSendCapture::LocateFile(const std::string& AttName, const std::string& Target,
                                                bool AllowKeep, bool AllowRemove)
{
    if (FOptions.ReplaceMode == 3) {
        const bool exists = IsRegularFile(Target);
        return {Target, exists, exists};
    }
    for (;;) {
        std::string found;
        if (FSearchPaths.FindFile(Target, found)) return {found, true, true};
        switch (FPrompts.ShowFileNotFound(AttName, Target, AllowKeep, AllowRemove)) {
            case prompt::mrSearchPaths:
                if (FPrompts.EditSearchPaths(FolderWithSlash(Target), FSearchPaths)) {
                    FSearchPaths.SaveToFile(SearchPathFilePath());
                }
                break;  // and look again
            case prompt::mrDontReplace:
                return {{}, false, false};
            case prompt::mrRemoveAtt:
                return {{}, false, true};
            default:
                throw EAbort();
        }
    }
}
