// The save-attachments editor: the record in and out, the size field, the folder question and
// the placeholder buttons (the buttons are the same row in the export and copy/move editors).
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <filesystem>

#include "tests/windows/EditorTestSupport.h"
#include "windows/DiskFolders.h"
#include "windows/FrmEditJob_SaveAtts.h"
#include "windows/JamBrowseDialog.h"
#include "windows/MaskButtons.h"

namespace {

using namespace editor_test;
namespace fs = std::filesystem;

// Fixture whose record holds non-default values in the fields the editor shows, so each check can
// tell a value read from the record from a control's default. Edit drives one modal run of the
// editor against that record.
class SaveAttsEditor : public EditorTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that home_ exists before the destination path is built from
        // it.
        EditorTest::SetUp();
        record.Active = true;
        record.DestPath = (home_.Path() / "atts").string();
        // The folder is created here so that an OK which keeps this path passes the folder check
        // without asking to create it. The tests that expect no message rely on this.
        fs::create_directories(record.DestPath);
        record.Mask = "[SN]\\[FE]";
        record.DuplicateMode = 1;
        record.AfterSaveMode = 2;
        record.RecurseMSG = true;
        record.SaveOnlyIfSize = true;
        record.SaveOnlyIfSizeKB = 250;
        // The lists are set with CRLF separators. The first test expects the memo to show them
        // with plain newlines.
        record.AttIncl().SetText("*.pdf\r\n*.doc");
        record.AttExcl().SetText("~*");
    }
    /// Runs the editor on `record` as a caller does; the record changes only on OK.
    bool Edit(std::function<void(TFormEditJob_SaveAtts&)> script)
    {
        TFormEditJob_SaveAtts form(nullptr);
        // The form edits OptionsCopy, a separate record. The caller's record is overwritten only
        // when Execute returns true, which is what lets the cancel tests compare against the
        // untouched record.
        form.OptionsCopy.Assign(record);
        form.setWindowTitle("4. Save attachments");
        // The script is queued before Execute so that it acts on the dialog while Execute's modal
        // run is in progress. Execute returns once the script closes the window.
        WhenModal<TFormEditJob_SaveAtts>(std::move(script));
        const bool ok = form.Execute();
        if (ok) record.Assign(form.OptionsCopy);
        return ok;
    }

    TOptions_SaveAttachments record;
};

TEST_F(SaveAttsEditor, ShowsTheRecordAndStoresTheControlsOnOK)
{
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        EXPECT_EQ(GetText(w, "EditDestPath"), record.DestPath);
        EXPECT_EQ(GetText(w, "EditMask"), "[SN]\\[FE]");
        EXPECT_EQ(ComboIndex(w, "ComboDuplicateMode"), 1);
        EXPECT_EQ(ComboIndex(w, "ComboAfterSaveMode"), 2);
        EXPECT_TRUE(IsChecked(w, "CheckRecurseMSG"));
        EXPECT_TRUE(IsChecked(w, "CheckSaveOnlyIfSize"));
        EXPECT_EQ(Child<QSpinBox>(w, "UpDownSaveOnlyIfSizeKB")->value(), 250);
        EXPECT_EQ(GetMemo(w, "MemoAttInclude"), "*.pdf\n*.doc");
        EXPECT_EQ(GetMemo(w, "MemoAttExclude"), "~*");
        // Spaces are typed around both the mask and the path. After OK both are stored trimmed,
        // and the path equals the folder created in SetUp.
        SetText(w, "EditMask", "  [B] - [F][E]  ");
        SetText(w, "EditDestPath", "  " + record.DestPath + "  ");
        Child<QComboBox>(w, "ComboDuplicateMode")->setCurrentIndex(0);
        Child<QComboBox>(w, "ComboAfterSaveMode")->setCurrentIndex(1);
        SetChecked(w, "CheckRecurseMSG", false);
        // A memo with an empty line and a trailing newline is stored as "*.xls\r\n\r\n*.txt\r\n".
        // Empty lines are kept, and each newline becomes CRLF.
        SetMemo(w, "MemoAttInclude", "*.xls\n\n*.txt\n");
        // An emptied memo stores an empty list rather than one blank entry.
        SetMemo(w, "MemoAttExclude", "");
        Click(w, "ButtonOK");
    }));
    // Active has no control, so the value set in SetUp must survive the copy into and out of
    // OptionsCopy.
    EXPECT_TRUE(record.Active);  // not shown, carried through
    EXPECT_EQ(record.Mask, "[B] - [F][E]");
    EXPECT_EQ(record.DestPath, (home_.Path() / "atts").string());
    EXPECT_EQ(record.DuplicateMode, 0);
    EXPECT_EQ(record.AfterSaveMode, 1);
    EXPECT_FALSE(record.RecurseMSG);
    EXPECT_EQ(record.AttIncl().Text(), "*.xls\r\n\r\n*.txt\r\n");
    EXPECT_TRUE(record.AttExcl().Empty());
    EXPECT_TRUE(user_->Messages.empty());
}

TEST_F(SaveAttsEditor, CancelEscAndTheCloseBoxLeaveTheCallersRecordAlone)
{
    const TOptions_SaveAttachments before = record;
    // Three ways to leave the dialog, each in a fresh Edit. After every pass, including the later
    // ones, the mask and include list must still equal the snapshot taken before the loop.
    const std::function<void(QDialog&)> closers[] = {
        [](QDialog& w) { Click(w, "ButtonCancel"); },
        [](QDialog& w) { w.reject(); },  // Esc
        [](QDialog& w) { w.close(); },
    };
    for (const auto& close : closers) {
        EXPECT_FALSE(Edit([&](TFormEditJob_SaveAtts& w) {
            SetText(w, "EditMask", "[T]");
            SetMemo(w, "MemoAttInclude", "*.zip");
            close(w);
        }));
        EXPECT_EQ(record.Mask, before.Mask);
        EXPECT_EQ(record.AttIncl().Text(), before.AttIncl().Text());
    }
}

TEST_F(SaveAttsEditor, SizeFieldFollowsItsBoxAndWrapsAroundWithinItsRange)
{
    // The box starts unticked and the size starts at the bottom of its range, which is where the
    // wrap-around below starts.
    record.SaveOnlyIfSize = false;
    record.SaveOnlyIfSizeKB = 0;
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        auto* upDown = Child<QSpinBox>(w, "UpDownSaveOnlyIfSizeKB");
        EXPECT_FALSE(upDown->isEnabled());
        // The spin box's value is also shown in a line edit, which reads "0" here.
        EXPECT_EQ(Child<QLineEdit>(w, "EditSaveOnlyIfSizeKB")->text(), "0");
        SetChecked(w, "CheckSaveOnlyIfSize", true);
        EXPECT_TRUE(upDown->isEnabled());
        // Stepping down from 0 gives 10000, and stepping up again gives 0, so the range is
        // 0..10000 and wraps at both ends. The last stepUp gives 1, which is the stored value.
        upDown->stepDown();
        EXPECT_EQ(upDown->value(), 10000);
        upDown->stepUp();
        EXPECT_EQ(upDown->value(), 0);
        upDown->stepUp();
        Click(w, "ButtonOK");
    }));
    EXPECT_TRUE(record.SaveOnlyIfSize);
    EXPECT_EQ(record.SaveOnlyIfSizeKB, 1);
}

TEST_F(SaveAttsEditor, ValuesOutsideTheListsShowTheFirstItemAndAreStoredAsIt)
{
    // Combo values 7 and 200 lie past the lists' ends, so both combos show item 0 and OK stores 0.
    // The size 123456 lies above the spin box's range and is stored as 10000.
    record.DuplicateMode = 7;
    record.AfterSaveMode = 200;
    record.SaveOnlyIfSizeKB = 123456;
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        EXPECT_EQ(ComboIndex(w, "ComboDuplicateMode"), 0);
        EXPECT_EQ(ComboIndex(w, "ComboAfterSaveMode"), 0);
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(record.DuplicateMode, 0);
    EXPECT_EQ(record.AfterSaveMode, 0);
    EXPECT_EQ(record.SaveOnlyIfSizeKB, 10000);
}

TEST_F(SaveAttsEditor, ValidationFailuresAreShownAndTheWindowStaysOpen)
{
    EXPECT_FALSE(Edit([&](TFormEditJob_SaveAtts& w) {
        // A path of spaces only counts as empty. OK fails with the first message, and the later
        // fields are not reported in the same click.
        SetText(w, "EditDestPath", "   ");
        Click(w, "ButtonOK");
        SetText(w, "EditDestPath", record.DestPath);
        SetText(w, "EditMask", "");
        Click(w, "ButtonOK");
        // The third failure is a mask with the unknown token [XX]. The message quotes the mask as
        // typed.
        SetText(w, "EditMask", "[SN]\\[XX]");
        Click(w, "ButtonOK");
        EXPECT_TRUE(w.isVisible());
        // What the user typed is in the window's copy, not in the caller's record.
        auto& form = static_cast<TFormEditJob_SaveAtts&>(w);
        // The rejected mask is already in OptionsCopy, so a failed OK has written the controls
        // into the copy before validating. Cancel then leaves the caller's record untouched.
        EXPECT_EQ(form.OptionsCopy.Mask, "[SN]\\[XX]");
        Click(w, "ButtonCancel");
    }));
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Trovanta|Save attachments:\r\n\r\nDestination directory not specified.",
                           "Trovanta|Save attachments:\r\n\r\nFilename mask not specified.",
                           "Trovanta|Save attachments:\r\n\r\nInvalid subfolder/file mask: [SN]\\[XX].",
                       }));
    // Only the first message's icon is checked; it is an error icon, not a question.
    EXPECT_EQ(user_->Messages[0].Icon, ui::MsgIcon::Error);
    EXPECT_EQ(record.Mask, "[SN]\\[FE]");
}

TEST_F(SaveAttsEditor, RelativeFolderIsStoredAsAFullPath)
{
    const fs::path previous = fs::current_path();
    // The working directory is moved to the test home so that the relative path resolves there. It
    // is restored before ASSERT_TRUE can return early.
    fs::current_path(home_.Path());
    const bool ok = Edit([&](TFormEditJob_SaveAtts& w) {
        // "sub" never exists, yet the path is stored as the full path of home/atts without any
        // question, so ".." is resolved against the text.
        SetText(w, "EditDestPath", "./sub/../atts");
        Click(w, "ButtonOK");
    });
    fs::current_path(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(record.DestPath, (home_.Path() / "atts").string());
    EXPECT_TRUE(user_->Messages.empty());
}

TEST_F(SaveAttsEditor, MissingFolderIsCreatedWithItsParentsAfterYes)
{
    const fs::path missing = home_.Path() / "new" / "deeper" / "atts";
    // The scripted user answers Yes to the only question. OK then creates "new", "deeper" and
    // "atts" in one go and stores the path.
    user_->Answers = {ui::idYes};
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        SetText(w, "EditDestPath", missing.string());
        Click(w, "ButtonOK");
    }));
    ASSERT_EQ(user_->Messages.size(), 1u);
    const ui::AskedMessage& asked = user_->Messages[0];
    EXPECT_EQ(asked.Text,
              "The directory " + missing.string() + " does not exist.\r\n\r\nWould you like to create it?");
    EXPECT_EQ(asked.Caption, "Trovanta");
    EXPECT_EQ(asked.Icon, ui::MsgIcon::Question);
    EXPECT_EQ(asked.Buttons, static_cast<unsigned>(ui::mbYesNo));
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(record.DestPath, missing.string());
}

TEST_F(SaveAttsEditor, MissingFolderAnsweredNoKeepsTheWindowOpenWithoutAWord)
{
    const fs::path missing = home_.Path() / "nowhere";
    user_->Answers = {ui::idNo};
    const std::string before = record.DestPath;
    EXPECT_FALSE(Edit([&](TFormEditJob_SaveAtts& w) {
        // Focus is put on the mask before OK. After the No answer the dialog stays visible and the
        // focus goes back to the path field.
        w.activateWindow();
        SetText(w, "EditDestPath", missing.string());
        Child<QLineEdit>(w, "EditMask")->setFocus();
        Click(w, "ButtonOK");
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.focusWidget(), Child<QWidget>(w, "EditDestPath"));
        Click(w, "ButtonCancel");
    }));
    // Only the question was shown. Answering No adds no error message, and no folder is created.
    EXPECT_EQ(user_->Messages.size(), 1u);  // the question; the silent abort shows nothing
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(record.DestPath, before);
}

TEST_F(SaveAttsEditor, BrowsingStartsAtTheFieldsFolderAndAVirtualChoiceEmptiesTheField)
{
    const fs::path other = home_.Path() / "other";
    fs::create_directories(other);
    EXPECT_FALSE(Edit([&](TFormEditJob_SaveAtts& w) {
        WhenModal<TJamBrowseDialog>([&](TJamBrowseDialog& b) {
            EXPECT_EQ(Child<QLabel>(b, "LabelTitle")->text(),
                      "Select the directory, where the attachments should be saved.");
            // A real folder chosen with OK puts its path into the field.
            ASSERT_TRUE(b.SelectItem(*PathToPidl(std::nullopt, other.string())));
            Click(b, "ButtonOK");
        });
        Click(w, "ButtonBrowseDestPath");
        EXPECT_EQ(GetText(w, "EditDestPath"), other.string());
        // A cancelled browse leaves the field as it was.
        WhenModal<TJamBrowseDialog>([](TJamBrowseDialog& b) { Click(b, "ButtonCancel"); });
        Click(w, "ButtonBrowseDestPath");
        EXPECT_EQ(GetText(w, "EditDestPath"), other.string());
        WhenModal<TJamBrowseDialog>([](TJamBrowseDialog& b) {
            // The drives node has no file-system path, so choosing it empties the field.
            ASSERT_TRUE(b.SelectItem(*GetSpecialFolderPidl(SF_DRIVES)));
            Click(b, "ButtonOK");
        });
        Click(w, "ButtonBrowseDestPath");
        EXPECT_EQ(GetText(w, "EditDestPath"), "");
        Click(w, "ButtonCancel");
    }));
    QLineEdit field;
    // TakeBrowsedFolder on a plain line edit copies the given text into it unchanged.
    TakeBrowsedFolder(&field, "/home/user/attachments");
    EXPECT_EQ(field.text(), "/home/user/attachments");
}

TEST_F(SaveAttsEditor, AFolderWhoseNameIsNoUtf8ShowsQuestionMarksAndKeepsItsBytesUntilTypedOver)
{
    const fs::path latin1 = home_.Path() / "M\xFCller";  // "Müller" in ISO 8859-1
    fs::create_directories(latin1);
    // The field shows each byte of the name that is not valid UTF-8 as "?". `shown` is the text
    // expected in the field.
    const std::string shown = (home_.Path() / "M?ller").string();
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        WhenModal<TJamBrowseDialog>([&](TJamBrowseDialog& b) {
            ASSERT_TRUE(b.SelectItem(*PathToPidl(std::nullopt, latin1.string())));
            Click(b, "ButtonOK");
        });
        Click(w, "ButtonBrowseDestPath");
        EXPECT_EQ(GetText(w, "EditDestPath"), shown);
        Click(w, "ButtonOK");
    }));
    // The stored path keeps the folder's original bytes, not the question mark.
    EXPECT_EQ(record.DestPath, latin1.string());
    // Shown again, the field starts the dialog at that very folder, and unedited keeps its bytes.
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        EXPECT_EQ(GetText(w, "EditDestPath"), shown);
        // OK in the browse dialog without choosing anything keeps the folder it started at, so the
        // field and the stored bytes are unchanged.
        WhenModal<TJamBrowseDialog>([](TJamBrowseDialog& b) { Click(b, "ButtonOK"); });
        Click(w, "ButtonBrowseDestPath");
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(record.DestPath, latin1.string());
    EXPECT_TRUE(user_->Messages.empty());
    // A folder typed below it keeps the bytes of the folders left as shown.
    fs::create_directories(latin1 / "2024");
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        // Only a folder name is typed after the shown text. The stored path keeps the original
        // bytes of the part left as shown, and the existing folder is found without a question.
        SetText(w, "EditDestPath", shown + "/2024");
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(record.DestPath, (latin1 / "2024").string());
    EXPECT_TRUE(user_->Messages.empty()) << "no offer to make a \"M?ller\" folder";
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        // Once the whole field is typed over with a plain path, that text is stored as typed.
        SetText(w, "EditDestPath", home_.Path().string());
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(record.DestPath, home_.Path().string());
}

TEST_F(SaveAttsEditor, PlaceholderButtonsAppendWithoutFocusAndReplaceTheSelectionWithIt)
{
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        auto* mask = Child<QLineEdit>(w, "EditMask");
        SetText(w, "EditMask", "[SN]");
        // Focus is on the destination field, so clicking [B] appends to the end of the mask and
        // moves the focus into the mask.
        Child<QLineEdit>(w, "EditDestPath")->setFocus();
        Click(w, "ButtonMaskB");
        EXPECT_EQ(mask->text(), "[SN][B]");
        EXPECT_EQ(w.focusWidget(), mask);
        Click(w, "ButtonMaskBackslash");
        Click(w, "ButtonMaskFE");
        EXPECT_EQ(mask->text(), "[SN][B]\\[FE]");
        // The focus in the mask with "[B]" selected: the token takes the selection's place.
        mask->setSelection(4, 3);
        Click(w, "ButtonMaskSpaceMinusSpace");
        EXPECT_EQ(mask->text(), "[SN] - \\[FE]");
        // With the cursor at 0 and no selection, the token is inserted at the cursor, so "[T]"
        // goes in front.
        mask->setCursorPosition(0);
        Click(w, "ButtonMaskT");
        EXPECT_EQ(mask->text(), "[T][SN] - \\[FE]");
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(record.Mask, "[T][SN] - \\[FE]");
}

TEST_F(SaveAttsEditor, PlaceholderButtonsCarryTheirHintsAndTakeNoFocus)
{
    ASSERT_TRUE(Edit([&](TFormEditJob_SaveAtts& w) {
        const auto& buttons = Child<TMaskButtons>(w, "MaskButtons")->Buttons();
        // There are 29 buttons. Each is matched by index to MaskButtonInfos for its caption and
        // hint, and none takes keyboard focus.
        ASSERT_EQ(buttons.size(), 29u);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->text().toStdString(), MaskButtonInfos[i].Caption);
            EXPECT_EQ(buttons[i]->toolTip().toStdString(), MaskButtonInfos[i].Hint);
            EXPECT_EQ(buttons[i]->focusPolicy(), Qt::NoFocus);
        }
        // One hint is spelled out in full so that the table itself is checked, not just the copy
        // from it.
        EXPECT_EQ(
            Child<QToolButton>(w, "ButtonMaskME")->toolTip().toStdString(),
            "\"My e-mail address\": if I am the sender then this e-mail address, else recipient's e-mail "
            "address");
        Click(w, "ButtonOK");
    }));
}

}  // namespace
