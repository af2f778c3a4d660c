// Copy and move to a folder of the mail store.

#include "engine/EmailProcessor.h"

#include "engine/OutlookTools.h"
#include "platform/com/ComError.h"

namespace {

/// A copy is written only where it is moved: one whose move failed was written nowhere and is
/// gone with its Delete. Errors are dropped: this cleans up after a failure that is reported
/// itself.
void DiscardCopy(const ComPtr<outlook::IOutlookItem>& Item)
{
    try {
        Item->Delete();
    } catch (...) {
        // nothing of the copy was written
    }
}

}  // namespace

TEmailProcessor::FolderPtr TEmailProcessor::GetDestFolder(const TOptions_CopyMove& Part)
{
    // The expanded mask is a folder path of the store, not of the file system: it is not
    // cleaned as a file path.
    const std::string subPath = ExpandMask(Part.Mask, "");
    // Found once per run: a job puts many e-mails into the same folders (a folder that
    // another program removes meanwhile gets its directories again when an e-mail arrives).
    std::string key = Part.Store + '\n' + Part.Entry + '\n' + subPath;
    if (const auto known = FDestFolders.find(key); known != FDestFolders.end()) return known->second;
    if (!FApplication) throw ComError(E_POINTER);
    const FolderPtr root = FApplication->GetNamespace("MAPI")->GetFolderFromID(Part.Entry, Part.Store);
    if (!root) throw ComError(E_FAIL);
    FolderPtr folder = ForceFolderPath(root, subPath);
    FDestFolders.emplace(std::move(key), folder);
    return folder;
}

void TEmailProcessor::CopyToFolder(const SafeItemPtr& SafeItem, const TOptions_CopyMove& Part)
{
    FAction = actions::CopyingToFolder;
    DoProgress();
    const FolderPtr destination = GetDestFolder(Part);
    const ComPtr<outlook::IOutlookItem> copy = SafeItem->Copy();
    try {
        copy->Move(destination);
    } catch (...) {
        // A copy that could not be moved is no e-mail of the user's: it is dropped, so that no
        // later walk meets it as a duplicate.
        DiscardCopy(copy);
        throw;
    }
    ++FEmailsCopied;
}

void TEmailProcessor::MoveToFolder(const SafeItemPtr& SafeItem, const TOptions_CopyMove& Part)
{
    FAction = actions::MovingToFolder;
    DoProgress();
    const FolderPtr destination = GetDestFolder(Part);
    SafeItem->Move(destination);
    ++FEmailsMoved;
}
