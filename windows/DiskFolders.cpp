#include "windows/DiskFolders.h"

#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "jobs/FileTools.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Text.h"
#include "platform/ui/UserInterface.h"
#include "windows/JAMDialogs.h"
#include "windows/PathBytes.h"

namespace {

/// The property of a folder field that holds the bytes of the folder it shows.
constexpr const char* kFolderBytes = "folderBytes";

/// The end of the folder name that starts at `from` in `path`: the next "/", or the end.
std::size_t NameEnd(const std::string& path, std::size_t from)
{
    return std::min(path.find('/', from), path.size());
}

/// What the user typed over a field that showed `kept`: the leading folder names left as they
/// were shown keep their bytes (a name that is no UTF-8 shows "?" for them), the rest is what was
/// typed. "/" is ASCII, so the bytes and the text shown split into the same names.
std::string KeepUnchangedNames(const std::string& kept, const std::string& typed)
{
    const std::string shown = ReplaceInvalidUtf8(kept);
    std::string path;
    for (std::size_t at = 0, keptAt = 0;;) {
        const std::size_t end = NameEnd(shown, at), keptEnd = NameEnd(kept, keptAt);
        const bool same = typed.compare(at, end - at, shown, at, end - at) == 0 &&
                          (typed.size() == end || (typed.size() > end && typed[end] == '/'));
        if (!same) return path + typed.substr(std::min(at, typed.size()));
        path.append(kept, keptAt, keptEnd - keptAt);
        if (end == typed.size()) return path;
        if (end == shown.size()) return path + typed.substr(end);
        path.push_back('/');
        at = end + 1;
        keptAt = keptEnd + 1;
    }
}

}  // namespace

void SetFolderField(QLineEdit* Field, const std::string& Path)
{
    Field->setText(ShownPathText(Path));
    Field->setProperty(kFolderBytes, PathBytes(Path));
}

std::string FolderFieldText(const QLineEdit* Field)
{
    const QByteArray kept = Field->property(kFolderBytes).toByteArray();
    return KeepUnchangedNames(PathFromBytes(kept), Field->text().toStdString());
}

std::string ExpandFolderPath(const std::string& Text)
{
    const std::filesystem::path typed(ExpandHomeFolder(Text));
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(typed, error);
    if (error) full = typed;
    return full.lexically_normal().string();
}

std::string ConfirmDiskFolder(QWidget* Parent, QLineEdit* Field, const std::string& Text)
{
    const std::string path = ExpandFolderPath(Text);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        const std::string question = "The directory " + ReplaceInvalidUtf8(path) +
                                     " does not exist.\r\n\r\nWould you like to create it?";
        if (ui::Ui().MessageBox(Parent, question, "Trovanta", ui::MsgIcon::Question, ui::mbYesNo) !=
            ui::idYes) {
            if (Field) Field->setFocus(Qt::OtherFocusReason);
            Abort();
        }
        std::filesystem::create_directories(path, error);
        if (!std::filesystem::is_directory(path, error)) {
            // The editor stays open: a job whose destination cannot be made would fail later.
            if (Field) Field->setFocus(Qt::OtherFocusReason);
            throw Exception("Cannot create the directory " + ReplaceInvalidUtf8(path) + ".");
        }
    }
    return path;
}

void BrowseFolderField(TJamBrowseForFolder& Browser, QLineEdit* Field, const std::string& Title)
{
    Browser.SetTitle(Title);
    Browser.SetPath(ExpandFolderPath(FolderFieldText(Field)));
    if (Browser.Execute()) TakeBrowsedFolder(Field, Browser.Path());
}

void TakeBrowsedFolder(QLineEdit* Field, const std::string& ChosenPath)
{
    SetFolderField(Field, HasFileSystemPath(ChosenPath) ? ChosenPath : std::string());
}

TJamBrowseForFolder* NewFolderBrowser(QWidget* Form)
{
    auto* browser = new TJamBrowseForFolder(Form);
    browser->setObjectName(QStringLiteral("JamBrowseForFolder"));
    browser->SetOptions({bfNewDialogStyle});
    browser->SetRootedAt(SF_DESKTOP);
    browser->SetDialogLeft(-1);
    browser->SetDialogTop(-1);
    return browser;
}
