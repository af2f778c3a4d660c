/*
 * Edits one search-path pair: an original root directory and a new root to search as well. Execute
 * shows FOrgPath and FNewPath in the fields; ButtonOKClick requires both fields to be non-empty,
 * refuses "=" in the original root and stores both in expanded form before accepting.
 * ExpandUNCFileName turns a typed path into an absolute, normalised one but leaves drive-letter
 * and "\\" paths exactly as typed. Both browse buttons share one folder browser that starts at the
 * field's current folder.
 */
#include "windows/FrmEditSearchPath.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>

#include "jobs/FileTools.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Text.h"
#include "windows/ControlTools.h"
#include "windows/DiskFolders.h"
#include "windows/JAMDialogs.h"
#include "windows/SlotGuard.h"

namespace fs = std::filesystem;

namespace {

// Help topic for both the Help button and the help key; the list of search paths uses the same
// number.
constexpr int kHelpContext = 40;

// True for a letter followed by ":" or for a leading "\\": "c:" and "\\srv\x" give true, "/home"
// and "1:" give false.
bool IsWindowsPath(const std::string& path)
{
    const bool drive =
        path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive || path.starts_with("\\\\");
}

}  // namespace

std::string ExpandUNCFileName(const std::string& FileName)
{
    // Empty and Windows-style paths cannot be resolved against this file system, so they come back
    // unchanged.
    if (FileName.empty() || IsWindowsPath(FileName)) return FileName;
    const fs::path typed(ExpandHomeFolder(FileName));
    std::error_code ec;
    fs::path full = fs::absolute(typed, ec);
    // If the path cannot be made absolute, the typed path is still normalised and returned.
    if (ec) full = typed;
    // Normalising is purely textual: "/a/./b/../c" becomes "/a/c" without looking at the disk or
    // following links.
    std::string normal = full.lexically_normal().string();
    // "dir/." and "dir/.." end in a folder: keep the trailing "/" they imply only when typed.
    const bool trailing = FileName.ends_with('/');
    while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    if (trailing && normal != "/") normal += '/';
    return normal;
}

TFormEditSearchPath::TFormEditSearchPath(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormEditSearchPath"));
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    EditOrgPath = AddFolderRow(grid, 0, "Original root directory:", "EditOrgPath", "ButtonBrowseOrg",
                               &TFormEditSearchPath::ButtonBrowseOrgClick);
    EditNewPath = AddFolderRow(grid, 2, "Also search in this new root directory:", "EditNewPath",
                               "ButtonBrowseNew", &TFormEditSearchPath::ButtonBrowseNewClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* buttonOK = new QPushButton(QStringLiteral("OK"), this);
    buttonOK->setObjectName(QStringLiteral("ButtonOK"));
    buttonOK->setDefault(true);
    auto* buttonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto* buttonHelp = new QPushButton(QStringLiteral("Help"), this);
    buttonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    buttons->addWidget(buttonHelp);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(buttonOK, &QPushButton::clicked, this, &TFormEditSearchPath::ButtonOKClick);
    // Cancel goes through the reject override, so it ends the dialog with the same result as
    // closing it.
    connect(buttonCancel, &QPushButton::clicked, this, &TFormEditSearchPath::reject);
    connect(buttonHelp, &QPushButton::clicked, this, &TFormEditSearchPath::ButtonHelpClick);
    controls::ConnectHelpKey(this, [this] { ButtonHelpClick(); });

    JamBrowseForFolder = new TJamBrowseForFolder(this);
    JamBrowseForFolder->setObjectName(QStringLiteral("JamBrowseForFolder"));
    JamBrowseForFolder->SetTitle("Browse for folder");
    JamBrowseForFolder->SetOptions({bfNewDialogStyle});
    JamBrowseForFolder->SetRootedAt(SF_DESKTOP);
    JamBrowseForFolder->SetDialogLeft(-1);
    JamBrowseForFolder->SetDialogTop(-1);
}

QLineEdit* TFormEditSearchPath::AddFolderRow(QGridLayout* Grid, int Row, const char* Label,
                                             const char* EditName, const char* ButtonName,
                                             void (TFormEditSearchPath::*Click)())
{
    auto* label = new QLabel(QString::fromLatin1(Label), this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(EditName));
    edit->setMinimumWidth(360);
    label->setBuddy(edit);
    auto* button = new QPushButton(QStringLiteral("..."), this);
    button->setObjectName(QString::fromLatin1(ButtonName));
    // The browse button is only as wide as its "..." plus 16 pixels.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    // Each folder takes two grid rows, label above and field with button below, so the rows passed
    // in are 0 and 2.
    Grid->addWidget(label, Row, 0, 1, 2);
    Grid->addWidget(edit, Row + 1, 0);
    Grid->addWidget(button, Row + 1, 1);
    connect(button, &QPushButton::clicked, this, Click);
    return edit;
}

bool TFormEditSearchPath::Execute()
{
    SetFolderField(EditOrgPath, FOrgPath);
    SetFolderField(EditNewPath, FNewPath);
    // The size is settled before centring so the window is centred at its final size.
    adjustSize();
    CenterDialogWindow(this);
    EditNewPath->setFocus();
    return exec() == QDialog::Accepted;
}

void TFormEditSearchPath::reject()
{
    // Execute returns false for this result as for every result other than Accepted.
    done(2);
}

void TFormEditSearchPath::ButtonBrowseOrgClick()
{
    BrowseInto(EditOrgPath);
}

void TFormEditSearchPath::ButtonBrowseNewClick()
{
    BrowseInto(EditNewPath);
}

void TFormEditSearchPath::BrowseInto(QLineEdit* Edit)
{
    Guarded(this, [&] {
        // The browser opens at the folder the field currently shows.
        JamBrowseForFolder->SetPath(FolderFieldText(Edit));
        // An item without a file-system path (such as the computer) empties the field.
        if (JamBrowseForFolder->Execute()) TakeBrowsedFolder(Edit, JamBrowseForFolder->Path());
    });
}

std::string TFormEditSearchPath::RequiredFolder(QLineEdit* Edit)
{
    const std::string folder = Trim(FolderFieldText(Edit));
    if (folder.empty()) {
        // Focus moves to the empty field before the exception leaves, so the field meant is the
        // one with the cursor.
        Edit->setFocus();
        throw Exception("Field is required.");
    }
    // What is stored is the expanded form, not the text as typed.
    return ExpandUNCFileName(folder);
}

void TFormEditSearchPath::ButtonOKClick()
{
    Guarded(this, [this] {
        FOrgPath = RequiredFolder(EditOrgPath);
        if (FOrgPath.find('=') != std::string::npos) {
            // A pair is stored as "<original>=<new>": the first "=" ends the original root.
            EditOrgPath->setFocus();
            throw Exception(
                "The original root directory cannot contain \"=\": the search paths would read it "
                "as a different pair.");
        }
        // The new root may contain "=": only the first "=" of a stored pair splits it.
        FNewPath = RequiredFolder(EditNewPath);
        // Reached only when both fields pass; any exception above leaves the dialog open.
        accept();
    });
}

void TFormEditSearchPath::ButtonHelpClick()
{
    Guarded(this, [] { ShowHelp(kHelpContext); });
}
