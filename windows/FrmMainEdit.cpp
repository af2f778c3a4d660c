// Editing the job in the main window: the controls and the record, the editors of the parts,
// the source folder, reset, job definition files and the links.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <filesystem>

#include "engine/OutlookTools.h"
#include "jobs/DM_Global.h"
#include "jobs/FileTools.h"
#include "platform/com/ComError.h"
#include "platform/runtime/Text.h"
#include "platform/ui/ApplicationObject.h"
#include "windows/FrmAbout.h"
#include "windows/FrmEditFilter.h"
#include "windows/FrmEditJob_CopyMove.h"
#include "windows/FrmEditJob_DeleteAtts.h"
#include "windows/FrmEditJob_DeleteEmails.h"
#include "windows/FrmEditJob_ExportEmails.h"
#include "windows/FrmEditJob_SaveAtts.h"
#include "windows/FrmEditSendOptions.h"
#include "windows/FrmMain.h"
#include "windows/LinkLabel.h"
#include "windows/OutlookFolderPicker.h"

namespace {

// Passed to ShowHelp by LabelHelpClick as the help context of this window.
constexpr int kHelpContextMain = 10;
// Appended by ButtonLoadClick and ButtonSaveClick to a typed file name that has no extension of
// its own.
constexpr const char* kDefinitionExt = ".qef";

/// Runs an editor window on a copy of Part: the caption of the action's check box, Execute,
/// and the copy back into Part only when the window closed with OK. `Prepare` sets what an
/// editor needs beyond its record.
template <class Editor, class Record, class PrepareFn>
void RunEditor(QWidget* Owner, Record& Part, const QString& Caption, PrepareFn&& Prepare)
{
    // The editor works on its own record, so a cancelled editor leaves Part exactly as it was.
    Editor editor(Owner);
    editor.OptionsCopy.Assign(Part);
    // Prepare runs after the record is copied in, so it can add to the editor's state but not
    // overwrite its record.
    Prepare(editor);
    editor.setWindowTitle(Caption);
    if (editor.Execute()) Part.Assign(editor.OptionsCopy);
}

template <class Editor, class Record>
void RunEditor(QWidget* Owner, Record& Part, const QString& Caption)
{
    // The overload for editors that need nothing beyond their record: Prepare does nothing.
    RunEditor<Editor>(Owner, Part, Caption, [](Editor&) {});
}

bool HasExtension(const std::string& FileName)
{
    // For example "C:/Jobs/week" has no extension and gets ".qef" appended, while
    // "C:/Jobs/archive.v2" counts as having one (".v2") and is kept as typed.
    return !std::filesystem::path(FileName).extension().empty();
}

std::string FolderOf(const std::string& FileName)
{
    // For example "C:/Jobs/week.qef" gives "C:/Jobs"; a bare "week.qef" gives an empty folder.
    return std::filesystem::path(FileName).parent_path().string();
}

std::string NameOf(const std::string& FileName)
{
    // For example "C:/Jobs/week.qef" gives "week.qef".
    return std::filesystem::path(FileName).filename().string();
}

/// Runs Step, then Last, also when Step fails (Last itself is not expected to fail).
template <class StepFn, class LastFn>
void WithFinally(StepFn&& Step, LastFn&& Last)
{
    try {
        Step();
    } catch (...) {
        // Last runs exactly once on either path; the failure is then raised again unchanged to the
        // caller.
        Last();
        throw;
    }
    Last();
}

}  // namespace

void TFormMain::Execute()
{
    setWindowTitle(QStringLiteral("Trovanta"));
    QIcon icon = ui::ApplicationIcon();
    // Without an application icon the style's standard computer icon is used, so the title image
    // and the window icon are never empty.
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    Image1->setPixmap(icon.pixmap(32, 32));
    setWindowIcon(icon);

    CheckUseFilter->setText(QStringLiteral("Use filter"));
    CheckCopyEmails1->setText(QStringLiteral("1. Copy e-mails to folder"));
    CheckExportEmails->setText(QStringLiteral("2. Export e-mails"));
    CheckReimport->setText(QStringLiteral("3. Reimport .QEL-shortcuts"));
    CheckSaveAtts->setText(QStringLiteral("4. Save attachments"));
    CheckDeleteAtts->setText(QStringLiteral("5. Delete attachments"));
    CheckSetRead->setText(QStringLiteral("6. Mark e-mails as read"));
    CheckSetUnRead->setText(QStringLiteral("7. Mark e-mails as unread"));
    CheckCopyEmails2->setText(QStringLiteral("8. Copy e-mails to folder"));
    CheckMoveEmails->setText(QStringLiteral("9. Move e-mails to folder"));
    CheckDeleteEmails->setText(QStringLiteral("10. Delete e-mails"));
    // The captions are set first because FitToCaptions sizes the window from them.
    FitToCaptions();

    // A remembered job that cannot be read is dropped without a word: the window opens with
    // the defaults.
    OptionsCopy->Clear();
    try {
        // Only std::exception is caught here; any other kind of failure passes out of Execute
        // before the window is shown.
        OptionsCopy->LoadFromRegistry(RegKeyAdHoc);
    } catch (const std::exception&) {
        OptionsCopy->Clear();
    }
    OptionsToControls();
    // The box starts ticked each time the window opens, whatever was chosen in an earlier session.
    CheckRememberSettings->setChecked(true);
    // Blocks until the window closes; the run and the editors are all driven from its event loop.
    exec();
}

void TFormMain::OptionsToControls()
{
    // While Updating is true, the click handlers only adjust buttons and emphasis and never open
    // an editor or the folder picker.
    Updating = true;
    WithFinally(
        [this] {
            const TManualOptions& job = *OptionsCopy;
            (job.Source().Source != 0 ? RadioFolder : RadioSelected)->setChecked(true);
            // Also when the selection did not change, so that the folder controls match it.
            RadioSelectedOrFolderClick();
            // The stored folder is checked against the mail client each time the controls are
            // filled, so a folder that is gone shows as an empty name.
            CheckSourceFolder();
            CheckInclSubfolders->setChecked(job.Source().InclSubFolders);
            CheckUseFilter->setChecked(job.Filter().Active);
            CheckUseFilterClick();

            CheckCopyEmails1->setChecked(job.CopyEmails1().Active);
            CheckExportEmails->setChecked(job.ExportEmails().Active);
            CheckReimport->setChecked(job.Reimport().Active);
            CheckSaveAtts->setChecked(job.SaveAttachments().Active);
            CheckDeleteAtts->setChecked(job.DeleteAttachments().Active);
            // Mode 1 ticks read, 2 ticks unread, and any other value leaves both boxes clear.
            CheckSetRead->setChecked(job.ReadUnread().Mode == 1);
            CheckSetUnRead->setChecked(job.ReadUnread().Mode == 2);
            CheckCopyEmails2->setChecked(job.CopyEmails2().Active);
            CheckMoveEmails->setChecked(job.MoveEmails().Active);
            CheckDeleteEmails->setChecked(job.DeleteEmails().Active);

            // The boxes whose state did not change still get their Edit button and emphasis.
            CheckCopyEmails1Click();
            CheckExportEmailsClick();
            CheckSaveAttsClick();
            CheckDeleteAttsClick();
            CheckCopyEmails2Click();
            CheckMoveEmailsClick();
            CheckDeleteEmailsClick();
        },
        [this] { Updating = false; });
}

void TFormMain::ControlsToOptions()
{
    TManualOptions& job = *OptionsCopy;
    // The source folder itself is not read from the controls: the picker writes it straight into
    // the record.
    job.Source().Source = RadioSelected->isChecked() ? 0 : 1;
    job.Source().InclSubFolders = CheckInclSubfolders->isChecked();
    job.Filter().Active = CheckUseFilter->isChecked();
    job.CopyEmails1().Active = CheckCopyEmails1->isChecked();
    job.ExportEmails().Active = CheckExportEmails->isChecked();
    job.Reimport().Active = CheckReimport->isChecked();
    job.SaveAttachments().Active = CheckSaveAtts->isChecked();
    job.DeleteAttachments().Active = CheckDeleteAtts->isChecked();
    job.CopyEmails2().Active = CheckCopyEmails2->isChecked();
    job.MoveEmails().Active = CheckMoveEmails->isChecked();
    job.DeleteEmails().Active = CheckDeleteEmails->isChecked();
    // Read wins over unread: read ticked gives 1, only unread ticked gives 2, neither gives 0.
    job.ReadUnread().Mode = CheckSetRead->isChecked() ? 1 : CheckSetUnRead->isChecked() ? 2 : 0;

    // The folder and selection found are not needed here; they are released at once.
    TJobSourceItems items;
    // A job that fails validation raises here, so callers such as ButtonSaveClick stop before
    // their next step.
    TDMGlobal::ValidateManualOptions(job, App(), items);
}

outlook::IOutlookApplication& TFormMain::App() const
{
    // Every use of the mail client that goes through App therefore fails with an error the Handle
    // wrapper can show, instead of touching a null pointer.
    if (!OutlookApp) throw ComError(E_POINTER, "The mail client is not available.");
    return *OutlookApp;
}

void TFormMain::CheckSourceFolder()
{
    TOptions_Source& source = OptionsCopy->Source();
    // Without the mail client nothing can be resolved; the stored folder is kept as it is.
    if (OutlookApp) {
        // The path is resolved afresh from the stored entry and store IDs, not taken from the
        // stored name.
        const std::string path = GetFolderPathFromID(*OutlookApp, source.Entry, source.Store);
        if (SameText(path, source.FullName)) {
            // The resolved path replaces the stored name, so any difference that SameText lets
            // pass takes the current spelling.
            source.FullName = path;
        } else {
            // Renamed, moved or gone: the folder must be picked again.
            source.Entry.clear();
            source.Store.clear();
            source.FullName.clear();
        }
    }
    ShowFolderName();
}

void TFormMain::ShowFolderName()
{
    const QString name = QString::fromStdString(OptionsCopy->Source().FullName);
    EditFoldername->setText(name);
    EditFoldername->setToolTip(name);
}

void TFormMain::EmphasiseCheckBox(QAbstractButton* Box)
{
    QFont font = Box->font();
    // Bold and underline follow the tick, so unticking a box also removes the emphasis a tick gave
    // it.
    font.setBold(Box->isChecked());
    font.setUnderline(Box->isChecked());
    Box->setFont(font);
}

void TFormMain::EmphasiseSource()
{
    EmphasiseCheckBox(RadioSelected);
    EmphasiseCheckBox(RadioFolder);
}

void TFormMain::EditableCheckClick(QCheckBox* Box, QPushButton* EditButton, void (TFormMain::*EditClick)())
{
    // The Edit button is enabled only while the box is ticked; unticking keeps the part's settings
    // in the record, it only marks the action inactive.
    EditButton->setEnabled(Box->isChecked());
    EmphasiseCheckBox(Box);
    // Ticked by the user: the editor opens at once. Filling the controls never opens one.
    if (Box->isChecked() && !Updating) (this->*EditClick)();
}

void TFormMain::RadioSelectedOrFolderClick()
{
    const bool folder = RadioFolder->isChecked();
    ButtonPickFolder->setEnabled(folder);
    CheckInclSubfolders->setEnabled(folder);
    EmphasiseSource();
    // The picker opens at once only when the user chooses a folder and none is stored yet; an
    // already stored folder is kept.
    if (folder && !Updating && OptionsCopy->Source().Entry.empty()) ButtonPickFolderClick();
}

void TFormMain::ButtonPickFolderClick()
{
    WithFinally(
        [this] {
            // A failure to reach the mail client raises here; the window is still brought back to
            // the front.
            const ComPtr<outlook::IMAPIFolder> folder = PickOutlookFolder(this, App());
            // A cancelled picker leaves the stored folder and the shown name unchanged.
            if (!folder) return;
            TOptions_Source& source = OptionsCopy->Source();
            source.Entry = folder->EntryID();
            source.Store = folder->StoreID();
            source.FullName = GetFolderPath(folder);
            ShowFolderName();
        },
        [this] {
            // The picker is another window; this brings the job window back to the front on every
            // outcome.
            raise();
            activateWindow();
        });
}

void TFormMain::CheckUseFilterClick()
{
    EditableCheckClick(CheckUseFilter, ButtonFilter, &TFormMain::ButtonFilterClick);
}

void TFormMain::ButtonFilterClick()
{
    // The box's caption becomes the editor's title, so each editor is titled by its action.
    RunEditor<TFormEditFilter>(this, OptionsCopy->Filter(), CheckUseFilter->text());
}

void TFormMain::CheckCopyEmails1Click()
{
    EditableCheckClick(CheckCopyEmails1, ButtonCopyEmails1, &TFormMain::ButtonCopyEmails1Click);
}

void TFormMain::ButtonCopyEmails1Click()
{
    // Both copy actions and the move action share one editor; MoveMode tells it which kind of
    // action it edits.
    EditCopyMove(OptionsCopy->CopyEmails1(), CheckCopyEmails1, false);
}

void TFormMain::CheckExportEmailsClick()
{
    EditableCheckClick(CheckExportEmails, ButtonExportEmails, &TFormMain::ButtonExportEmailsClick);
}

void TFormMain::ButtonExportEmailsClick()
{
    RunEditor<TFormEditJob_ExportEmails>(this, OptionsCopy->ExportEmails(), CheckExportEmails->text());
}

void TFormMain::CheckReimportClick()
{
    // Reimport has no editor, so its click only updates the emphasis.
    EmphasiseCheckBox(CheckReimport);
}

void TFormMain::CheckSaveAttsClick()
{
    EditableCheckClick(CheckSaveAtts, ButtonSaveAtts, &TFormMain::ButtonSaveAttsClick);
}

void TFormMain::ButtonSaveAttsClick()
{
    RunEditor<TFormEditJob_SaveAtts>(this, OptionsCopy->SaveAttachments(), CheckSaveAtts->text());
}

void TFormMain::CheckDeleteAttsClick()
{
    EditableCheckClick(CheckDeleteAtts, ButtonDeleteAtts, &TFormMain::ButtonDeleteAttsClick);
}

void TFormMain::ButtonDeleteAttsClick()
{
    RunEditor<TFormEditJob_DeleteAtts>(this, OptionsCopy->DeleteAttachments(), CheckDeleteAtts->text());
}

void TFormMain::CheckSetReadClick()
{
    EmphasiseCheckBox(CheckSetRead);
    // Read and unread exclude each other.
    if (CheckSetRead->isChecked()) CheckSetUnRead->setChecked(false);
}

void TFormMain::CheckSetUnReadClick()
{
    EmphasiseCheckBox(CheckSetUnRead);
    if (CheckSetUnRead->isChecked()) CheckSetRead->setChecked(false);
}

void TFormMain::CheckCopyEmails2Click()
{
    EditableCheckClick(CheckCopyEmails2, ButtonCopyEmails2, &TFormMain::ButtonCopyEmails2Click);
}

void TFormMain::ButtonCopyEmails2Click()
{
    EditCopyMove(OptionsCopy->CopyEmails2(), CheckCopyEmails2, false);
}

void TFormMain::CheckMoveEmailsClick()
{
    EditableCheckClick(CheckMoveEmails, ButtonMoveEmails, &TFormMain::ButtonMoveEmailsClick);
}

void TFormMain::ButtonMoveEmailsClick()
{
    EditCopyMove(OptionsCopy->MoveEmails(), CheckMoveEmails, true);
}

void TFormMain::CheckDeleteEmailsClick()
{
    EditableCheckClick(CheckDeleteEmails, ButtonDeleteEmails, &TFormMain::ButtonDeleteEmailsClick);
}

void TFormMain::ButtonDeleteEmailsClick()
{
    RunEditor<TFormEditJob_DeleteEmails>(this, OptionsCopy->DeleteEmails(), CheckDeleteEmails->text());
}

void TFormMain::EditCopyMove(TOptions_CopyMove& Part, const QCheckBox* Box, bool MoveMode)
{
    RunEditor<TFormEditJob_CopyMove>(this, Part, Box->text(),
                                     [this, MoveMode](TFormEditJob_CopyMove& editor) {
                                         // The copy and move editor gets the lent mail client as a
                                         // plain pointer; the window keeps its own reference.
                                         editor.OutlookApp = OutlookApp.Get();
                                         editor.MoveMode = MoveMode;
                                     });
}

void TFormMain::ButtonResetClick()
{
    // Reset returns every part to its defaults, including the source folder, and refreshes all
    // controls from the result.
    OptionsCopy->Clear();
    OptionsToControls();
}

void TFormMain::ButtonLoadClick()
{
    // A cancelled dialog leaves the controls alone: ticks not yet taken into the job stay.
    const std::optional<std::string> chosen = ui::Ui().OpenFileName(this, OpenDialog);
    if (!chosen) return;
    std::string fileName = *chosen;
    // The extension is added only when the name as typed is missing and has none: "week" becomes
    // "week.qef", but a missing "week.txt" is kept as typed and refused below.
    if (!std::filesystem::exists(fileName) && !HasExtension(fileName)) fileName += kDefinitionExt;
    // A mistyped name is refused: loading a missing file would give the defaults and lose the
    // job on screen.
    if (!std::filesystem::exists(fileName)) throw Exception("The file " + fileName + " does not exist.");
    WithFinally(
        [&] {
            try {
                OptionsCopy->LoadFromFile(fileName);
            } catch (...) {
                // A file that fails to load leaves the defaults in the record, never a half-read
                // job; the failure still passes on.
                OptionsCopy->Clear();
                throw;
            }
            // After a load the save dialog starts in the loaded file's folder with its name, so
            // saving again overwrites it by default.
            SaveDialog.InitialDir = FolderOf(fileName);
            SaveDialog.FileName = NameOf(fileName);
            OpenDialog.FileName = fileName;
        },
        [this] { OptionsToControls(); });
}

void TFormMain::ButtonSaveClick()
{
    WithFinally(
        [this] {
            // Only a job that passes validation is saved; otherwise no dialog opens.
            ControlsToOptions();
            const std::optional<std::string> chosen = ui::Ui().SaveFileName(this, SaveDialog);
            if (!chosen) return;
            std::string fileName = *chosen;
            if (!HasExtension(fileName)) fileName += kDefinitionExt;
            // Saving writes the record, which ControlsToOptions has just updated from the ticks
            // and validated.
            OptionsCopy->SaveToFile(fileName);
            // The open dialog next starts at the file just saved.
            OpenDialog.InitialDir = FolderOf(fileName);
            OpenDialog.FileName = NameOf(fileName);
            SaveDialog.FileName = NameOf(fileName);
        },
        [this] { OptionsToControls(); });
}

void TFormMain::LabelSendOptionsClick()
{
    TFormEditSendOptions editor(this);
    // The send options are kept under their own registry key, apart from the job; values that
    // cannot be read fall back to the defaults.
    editor.OptionsCopy.Clear();
    try {
        editor.OptionsCopy.LoadFromRegistry(RegKeySend);
    } catch (const std::exception&) {
        editor.OptionsCopy.Clear();
    }
    // They are written back only when the editor closes with OK.
    if (editor.Execute()) editor.OptionsCopy.SaveToRegistry(RegKeySend);
}

void TFormMain::LabelInfoClick()
{
    ShowAboutBox(this);
}

void TFormMain::LabelHelpClick()
{
    ShowHelp(kHelpContextMain);
}
