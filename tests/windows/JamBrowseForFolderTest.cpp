// The folder browse dialog as a user meets it: where it starts, what is selected first, what
// choosing an item yields, and where the dialog stands.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <linux/capability.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/ScriptedUserInterface.h"
#include "tests/windows/ModalDriver.h"
#include "tests/windows/ShellSandbox.h"
#include "windows/JAMDialogs.h"

namespace {

/// While set, a rename that must not replace fails with EINVAL, as on a file system that does
/// not know the flag.
bool g_noReplaceUnknown = false;

}  // namespace

// A C-linkage definition in the test program takes the place of the C library's renameat2 for the
// code under test, so a file system without the no-replace flag can be imitated.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    // Only renames asking not to replace fail, and only while g_noReplaceUnknown is set; EINVAL is
    // the error such a file system gives.
    if (g_noReplaceUnknown && (flags & RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    // Goes straight to the system call, since calling renameat2 by name would come back into this
    // function.
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

namespace {

/// While it lives, the file modes hold for root too: its override of them is off for this
/// thread. Another user needs nothing.
class FileModesHold {
public:
    // Lowers only the effective set, so the permitted set still allows the destructor to raise it
    // again.
    FileModesHold()
    {
        // For any other user the file modes already hold, and Holds reports true without any
        // change.
        if (::geteuid() != 0) return;
        // If the capabilities cannot be read, dropped_ stays false and Holds reports false, so the
        // caller skips what needs the modes.
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        // Version 3 spreads the capability bits over two data words; both bits cleared here are
        // below 32 and so sit in word 0.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // The header's pid of 0 makes capset act on the calling thread alone.
        dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FileModesHold()
    {
        // Restores the saved sets only after a successful drop, so a failed constructor changes
        // nothing here.
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    FileModesHold(const FileModesHold&) = delete;
    FileModesHold& operator=(const FileModesHold&) = delete;

    // True when the modes bind this thread: it is not root, or root's override is off.
    bool Holds() const { return ::geteuid() != 0 || dropped_; }

private:
    // Asks for the capability interface version 3 for pid 0, the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    // Both words as read by capget, written back on destruction.
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

using Chain = std::vector<std::string>;

// EXPECT rather than ASSERT, as gtest's ASSERT cannot be used in a function that returns a value;
// a missing tree yields null after a failure.
QTreeWidget* Tree(QWidget* dialog)
{
    auto* tree = dialog->findChild<QTreeWidget*>("TreeView");
    EXPECT_NE(tree, nullptr);
    return tree;
}

/// The names from the root down to the selected item.
Chain Selected(QWidget* dialog)
{
    // Walks from the current item up through its parents, inserting each name at the front so the
    // root comes first; no current item gives an empty chain.
    Chain chain;
    for (const QTreeWidgetItem* item = Tree(dialog)->currentItem(); item != nullptr; item = item->parent())
        chain.insert(chain.begin(), item->text(0).toStdString());
    return chain;
}

/// The names a user sees in a folder when opening it.
Chain Children(QTreeWidgetItem* item)
{
    // Expanded first, as a user opening the folder does, so the children counted are those that
    // opening shows; hidden items are skipped.
    item->setExpanded(true);
    Chain names;
    for (int i = 0; i < item->childCount(); ++i)
        if (!item->child(i)->isHidden()) names.push_back(item->child(i)->text(0).toStdString());
    return names;
}

/// Opens the folders along Chain (the root first) as a user does and returns the last one.
QTreeWidgetItem* Open(QWidget* dialog, const Chain& chain)
{
    // The first name of the chain must be the text of the root item.
    QTreeWidgetItem* item = Tree(dialog)->topLevelItem(0);
    EXPECT_EQ(item->text(0).toStdString(), chain.front());
    // Stops at the first name not found and returns null, with a failure naming it.
    for (std::size_t i = 1; i < chain.size() && item != nullptr; ++i) {
        item->setExpanded(true);
        QTreeWidgetItem* next = nullptr;
        for (int c = 0; c < item->childCount(); ++c)
            if (item->child(c)->text(0).toStdString() == chain[i]) next = item->child(c);
        EXPECT_NE(next, nullptr) << chain[i];
        item = next;
    }
    return item;
}

void Choose(QWidget* dialog, const Chain& chain)
{
    // Selects only when every name was found; OK is clicked in either case.
    if (QTreeWidgetItem* item = Open(dialog, chain)) Tree(dialog)->setCurrentItem(item);
    test::ClickButton(dialog, "ButtonOK");
}

bool OkEnabled(QWidget* dialog)
{
    return dialog->findChild<QPushButton*>("ButtonOK")->isEnabled();
}

// ShellSandbox supplies Home() and the folders the tests walk through; each test runs the same
// Browse object several times.
class BrowseDialog : public test::ShellSandbox {
protected:
    /// Executes Browse with Script run on the open dialog.
    bool Run(const std::function<void(QWidget*)>& script)
    {
        // The script is queued before Execute because Execute does not return while the dialog is
        // open.
        test::OnNextModal(script);
        return Browse.Execute();
    }

    /// What is selected when the dialog opens with Path preset.
    Chain FirstSelection(const std::string& path)
    {
        // The preset path stays set on Browse for later runs in the same test.
        Browse.SetPath(path);
        Chain chain;
        Run([&](QWidget* dialog) {
            chain = Selected(dialog);
            test::ClickButton(dialog, "ButtonCancel");
        });
        return chain;
    }

    // The home folder is listed under its own folder name, the last component of Home().
    std::string User() const { return std::filesystem::path(Home()).filename().string(); }

    TJamBrowseForFolder Browse;
    ui::ScopedScriptedUi user;
};

TEST_F(BrowseDialog, AnEmptyPathStartsAtTheDesktopAndChoosingItGivesTheDesktopFolder)
{
    std::vector<std::string> events;
    Browse.SetTitle("Browse for folder");
    // OnShow and OnClose both see no dialog window, so OnShow fires before the dialog exists and
    // OnClose after it is gone; the script sees it in between.
    Browse.OnShow = [&](TJamBrowseForFolder& sender) {
        events.push_back("show");
        EXPECT_EQ(sender.DialogWindow(), nullptr);
    };
    Browse.OnClose = [&](TJamBrowseForFolder& sender) {
        events.push_back("close");
        EXPECT_EQ(sender.DialogWindow(), nullptr);
    };
    const bool chosen = Run([&](QWidget* dialog) {
        events.push_back("open");
        EXPECT_EQ(Browse.DialogWindow(), dialog);
        EXPECT_EQ(dialog->findChild<QLabel*>("LabelTitle")->text(), "Browse for folder");
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop"}));
        // The desktop shows the home folder, Dokumente, Computer and, last, what Schreibtisch
        // holds.
        EXPECT_EQ(Children(Tree(dialog)->topLevelItem(0)),
                  (Chain{User(), "Dokumente", "Computer", "On desktop"}));
        test::ScreenshotIfAsked(*dialog, "JamBrowseForFolder");
        test::ClickButton(dialog, "ButtonOK");
    });
    EXPECT_TRUE(chosen);
    // Choosing the Desktop item yields the Schreibtisch folder in the home folder.
    EXPECT_EQ(Browse.Path(), Home() + "/Schreibtisch");
    EXPECT_EQ(events, (std::vector<std::string>{"show", "open", "close"}));
    EXPECT_EQ(Browse.DialogWindow(), nullptr);
}

TEST_F(BrowseDialog, APresetPathIsSelectedThroughTheDeepestFolderThatHoldsIt)
{
    EXPECT_EQ(FirstSelection(Home() + "/Dokumente/Letters"), (Chain{"Desktop", "Dokumente", "Letters"}));
    // A trailing slash is ignored, and a folder held in Schreibtisch is found directly under
    // Desktop.
    EXPECT_EQ(FirstSelection(Home() + "/Schreibtisch/On desktop/"), (Chain{"Desktop", "On desktop"}));
    // A folder outside the desktop is reached through the home item.
    EXPECT_EQ(FirstSelection(Home() + "/Projects/alpha"), (Chain{"Desktop", User(), "Projects", "alpha"}));
    // A hidden folder is not listed, but a preset path still reaches it.
    EXPECT_EQ(FirstSelection(Home() + "/.config/trovanta"),
              (Chain{"Desktop", User(), ".config", "trovanta"}));
    // The file system root is reached through Computer.
    EXPECT_EQ(FirstSelection("/"), (Chain{"Desktop", "Computer", "/"}));
    // What cannot be parsed leaves the first selection at the root.
    EXPECT_EQ(FirstSelection(Home() + "/no such folder"), (Chain{"Desktop"}));
    // A path in Windows form cannot be parsed here and leaves the selection at Desktop.
    EXPECT_EQ(FirstSelection("C:\\Windows"), (Chain{"Desktop"}));
}

TEST_F(BrowseDialog, ANameThatIsNoUtf8ShowsQuestionMarksAndComesBackWithItsBytes)
{
    // Two names that differ only in their last byte, neither valid UTF-8, both shown as caf?, so
    // the dialog must keep the bytes to tell them apart.
    std::filesystem::create_directories(Home() + "/Projects/caf\xE8");
    std::filesystem::create_directories(Home() + "/Projects/caf\xE9");
    const std::string latin1 = Home() + "/Projects/caf\xE9";
    EXPECT_EQ(FirstSelection(latin1), (Chain{"Desktop", User(), "Projects", "caf?"}));
    Browse.SetPath(latin1);
    EXPECT_TRUE(Run([](QWidget* dialog) { test::ClickButton(dialog, "ButtonOK"); }));
    // The path comes back with its original bytes, not with the question mark shown.
    EXPECT_EQ(Browse.Path(), latin1);
}

TEST_F(BrowseDialog, ChoosingAFolderGivesItsPathAndAVirtualFolderItsNameWithoutASlash)
{
    Run([](QWidget* dialog) { Choose(dialog, {"Desktop", "Dokumente"}); });
    EXPECT_EQ(Browse.Path(), Home() + "/Dokumente");

    Run([&](QWidget* dialog) { Choose(dialog, {"Desktop", User(), "Projects"}); });
    EXPECT_EQ(Browse.Path(), Home() + "/Projects");

    // A virtual folder yields its display name, which HasFileSystemPath does not take for a path.
    EXPECT_TRUE(Run([](QWidget* dialog) { Choose(dialog, {"Desktop", "Computer"}); }));
    EXPECT_EQ(Browse.Path(), "Computer");
    EXPECT_FALSE(HasFileSystemPath(Browse.Path()));

    // The rooted setting stays for the rest of the test; the Control Panel root is also the first
    // selection.
    Browse.SetRootedAt(SF_CONTROLS);
    EXPECT_TRUE(Run([](QWidget* dialog) {
        EXPECT_EQ(Selected(dialog), (Chain{"Control Panel"}));
        test::ClickButton(dialog, "ButtonOK");
    }));
    EXPECT_EQ(Browse.Path(), "Control Panel");
}

TEST_F(BrowseDialog, CancelEscAndTheCloseBoxChooseNothing)
{
    Browse.SetPath(Home() + "/Dokumente");
    // Cancel, Escape and the close box each make Execute return false and leave Path as preset.
    EXPECT_FALSE(Run([](QWidget* dialog) { test::ClickButton(dialog, "ButtonCancel"); }));
    EXPECT_FALSE(Run([](QWidget* dialog) { test::PressEscape(dialog); }));
    EXPECT_FALSE(Run([](QWidget* dialog) { dialog->close(); }));
    EXPECT_EQ(Browse.Path(), Home() + "/Dokumente");
}

TEST_F(BrowseDialog, TheTreeStartsAtTheFolderOrSpecialFolderAskedFor)
{
    // Returns the root item's text followed by the names shown when it is opened.
    const auto root = [&] {
        Chain chain;
        Run([&](QWidget* dialog) {
            chain = Chain{Tree(dialog)->topLevelItem(0)->text(0).toStdString()};
            const Chain children = Children(Tree(dialog)->topLevelItem(0));
            chain.insert(chain.end(), children.begin(), children.end());
            test::ClickButton(dialog, "ButtonCancel");
        });
        return chain;
    };
    Browse.SetRootedAtFileSystemFolder(Home() + "/Projects");
    EXPECT_EQ(root(), (Chain{"Projects", "alpha"}));
    Browse.SetRootedAtFileSystemFolder(Home() + "/gone");  // falls back to the computer
    EXPECT_EQ(root(), (Chain{"Computer", "/"}));
    Browse.SetRootedAt(SF_PERSONAL);
    EXPECT_EQ(root(), (Chain{"Dokumente", "bills", "Letters"}));
    Browse.SetRootedAtFileSystemFolder("");
    Browse.SetRootedAt(SF_FAVORITES);  // this system has none: the desktop
    EXPECT_EQ(root().front(), "Desktop");
}

TEST_F(BrowseDialog, FileSystemOnlyRefusesVirtualFoldersAndFilesShowOnlyWhenAskedFor)
{
    // With file system only, OK is off on the virtual Computer item and on for Dokumente, where
    // files are not listed.
    Browse.SetOptions({bfFileSystemOnly});
    Run([](QWidget* dialog) {
        Tree(dialog)->setCurrentItem(Open(dialog, {"Desktop", "Computer"}));
        EXPECT_FALSE(OkEnabled(dialog));
        Tree(dialog)->setCurrentItem(Open(dialog, {"Desktop", "Dokumente"}));
        EXPECT_TRUE(OkEnabled(dialog));
        EXPECT_EQ(Children(Open(dialog, {"Desktop", "Dokumente"})), (Chain{"bills", "Letters"}));
        test::ClickButton(dialog, "ButtonCancel");
    });
    // Asking for files lists readme.txt, and a preset path naming a file selects that file.
    Browse.SetOptions({bfNewDialogStyle, bfBrowseIncludeFiles});
    Browse.SetPath(Home() + "/Dokumente/readme.txt");
    Run([](QWidget* dialog) {
        EXPECT_EQ(Children(Open(dialog, {"Desktop", "Dokumente"})),
                  (Chain{"bills", "Letters", "readme.txt"}));
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop", "Dokumente", "readme.txt"}));
        test::ClickButton(dialog, "ButtonOK");
    });
    EXPECT_EQ(Browse.Path(), Home() + "/Dokumente/readme.txt");
}

TEST_F(BrowseDialog, TheEditBoxTakesANameBelowTheSelectedFolder)
{
    // The edit box starts with the selected folder's name; the typed name, trimmed of blanks, is
    // joined below the selected folder.
    Browse.SetOptions({bfNewDialogStyle, bfEditBox});
    Browse.SetPath(Home() + "/Dokumente");
    Run([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("EditName");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "Dokumente");
        edit->setText(" Letters ");
        test::ClickButton(dialog, "ButtonOK");
    });
    EXPECT_EQ(Browse.Path(), Home() + "/Dokumente/Letters");
}

TEST_F(BrowseDialog, MakeNewFolderMakesAFreeNameInTheSelectedFolderAndTakesTheTypedName)
{
    namespace fs = std::filesystem;
    // New Folder is taken beforehand, so the button picks New Folder (2) as the first free name.
    fs::create_directories(Home() + "/Dokumente/New Folder");
    Browse.SetPath(Home() + "/Dokumente");
    Run([&](QWidget* dialog) {
        test::ClickButton(dialog, "ButtonNewFolder");
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop", "Dokumente", "New Folder (2)"}));
        EXPECT_TRUE(fs::is_directory(Home() + "/Dokumente/New Folder (2)"));
        // The name typed over it renames the folder; a name taken by another is refused.
        Tree(dialog)->currentItem()->setText(0, "Letters");
        // The refused rename leaves the item and the folder under their old name and asks the user
        // once.
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop", "Dokumente", "New Folder (2)"}));
        ASSERT_EQ(user->Messages.size(), 1u);
        EXPECT_EQ(user->Messages[0].Text, "Cannot rename New Folder (2) to Letters (File exists).");
        // An accepted rename moves the folder on disk, so New Folder (2) no longer exists
        // afterwards.
        Tree(dialog)->currentItem()->setText(0, "Invoices 2024");
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop", "Dokumente", "Invoices 2024"}));
        test::ClickButton(dialog, "ButtonOK");
    });
    EXPECT_EQ(Browse.Path(), Home() + "/Dokumente/Invoices 2024");
    EXPECT_FALSE(fs::exists(Home() + "/Dokumente/New Folder (2)"));
    EXPECT_EQ(user->Messages.size(), 1u);

    // The classic dialog has no such button.
    Browse.SetOptions({bfFileSystemOnly});
    Run([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QPushButton*>("ButtonNewFolder"), nullptr);
        test::ClickButton(dialog, "ButtonCancel");
    });
}

TEST_F(BrowseDialog, FolderErrorsSayWhyAndARenameWorksWhereTheFileSystemCannotRefuseToReplace)
{
    namespace fs = std::filesystem;
    const std::string documents = Home() + "/Dokumente";
    Browse.SetPath(documents);
    // Makes every no-replace rename fail with EINVAL, so renaming must work without the flag.
    g_noReplaceUnknown = true;
    Run([&](QWidget* dialog) {
        test::ClickButton(dialog, "ButtonNewFolder");
        // Even without the flag the taken name is refused, because its existence is checked before
        // renaming.
        Tree(dialog)->currentItem()->setText(0, "Letters");  // taken: looked at first
        Tree(dialog)->currentItem()->setText(0, "Invoices");
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop", "Dokumente", "Invoices"}));
        // Cleared before the permission part so only the file modes can cause its errors.
        g_noReplaceUnknown = false;

        // A folder that may not be written: neither a rename nor a new folder in it.
        fs::permissions(documents, fs::perms::owner_read | fs::perms::owner_exec);
        // For root the override must be off for the denial to happen; when it cannot be, both
        // steps are skipped and the size check below fails with its reason.
        const FileModesHold modes;
        if (modes.Holds()) {
            Tree(dialog)->currentItem()->setText(0, "Bills 2024");
            EXPECT_EQ(Selected(dialog), (Chain{"Desktop", "Dokumente", "Invoices"}));
            Tree(dialog)->setCurrentItem(Open(dialog, {"Desktop", "Dokumente"}));
            test::ClickButton(dialog, "ButtonNewFolder");
        }
        test::ClickButton(dialog, "ButtonCancel");
    });
    // Write access is restored before checking and cleaning up the folders.
    fs::permissions(documents, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(documents + "/Invoices"));
    EXPECT_TRUE(fs::is_directory(documents + "/Letters"));
    ASSERT_GE(user->Messages.size(), 1u);
    // The first message comes from the refused rename to Letters.
    EXPECT_EQ(user->Messages[0].Text, "Cannot rename New Folder to Letters (File exists).");
    ASSERT_EQ(user->Messages.size(), 3u) << "the file modes could not be made to hold";
    EXPECT_EQ(user->Messages[1].Text, "Cannot rename Invoices to Bills 2024 (Permission denied).");
    EXPECT_EQ(user->Messages[2].Text,
              "Cannot create the directory " + documents + "/New Folder (Permission denied).");
}

TEST_F(BrowseDialog, HiddenFoldersShowWhenAskedForByTheBoxOrCtrlH)
{
    Run([&](QWidget* dialog) {
        QTreeWidgetItem* home = Open(dialog, {"Desktop", User()});
        EXPECT_EQ(Children(home), (Chain{"Dokumente", "Projects", "Schreibtisch"}));
        // The box shows .config, which sorts before the other names.
        dialog->findChild<QCheckBox*>("CheckShowHidden")->click();
        EXPECT_EQ(Children(home), (Chain{".config", "Dokumente", "Projects", "Schreibtisch"}));
        Tree(dialog)->setCurrentItem(Open(dialog, {"Desktop", User(), ".config", "trovanta"}));
        dialog->activateWindow();  // shortcuts reach the active window only
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // Ctrl+H turns hidden folders off again; the selection inside the now hidden .config moves
        // up to the nearest visible folder, the home item.
        QTest::keyClick(Tree(dialog), Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(Children(home), (Chain{"Dokumente", "Projects", "Schreibtisch"}));
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop", User()}));
        test::ClickButton(dialog, "ButtonCancel");
    });
}

TEST_F(BrowseDialog, WithoutADesktopFolderTheHomeFolderIsSelectedFirst)
{
    // Without Schreibtisch the home folder is selected first, and the Desktop item itself cannot
    // be chosen.
    std::filesystem::remove_all(Home() + "/Schreibtisch");
    Run([&](QWidget* dialog) {
        EXPECT_EQ(Selected(dialog), (Chain{"Desktop", User()}));
        Tree(dialog)->setCurrentItem(Tree(dialog)->topLevelItem(0));
        EXPECT_FALSE(OkEnabled(dialog));
        test::ClickButton(dialog, "ButtonCancel");
    });
}

TEST_F(BrowseDialog, ThePositionCentresAtZeroOrLessAndPlacesTheCornerOtherwise)
{
    const auto centred = [](QWidget* dialog) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centring uses the frame size and integer halves, as in the about box.
        const QSize size = dialog->frameGeometry().size();
        return QPoint(screen.x() + screen.width() / 2 - size.width() / 2,
                      screen.y() + screen.height() / 2 - size.height() / 2);
    };
    // A coordinate of zero or less on either axis centres the whole dialog, e.g. left 120 with top
    // 0 still centres.
    for (const auto& [left, top] : std::vector<std::pair<int, int>>{{-1, -1}, {-1, 50}, {120, 0}}) {
        Browse.SetDialogLeft(left);
        Browse.SetDialogTop(top);
        Run([&](QWidget* dialog) {
            EXPECT_EQ(dialog->pos(), centred(dialog)) << left << "," << top;
            test::ClickButton(dialog, "ButtonCancel");
        });
    }
    // With both coordinates positive they place the top-left corner.
    Browse.SetDialogLeft(100);
    Browse.SetDialogTop(80);
    Run([&](QWidget* dialog) {
        EXPECT_EQ(dialog->pos(), QPoint(100, 80));
        Browse.SetDialogLeft(150);  // moves the open dialog at once
        EXPECT_EQ(dialog->pos(), QPoint(150, 80));
        EXPECT_EQ(Browse.DialogLeft(), 150);
        EXPECT_EQ(Browse.DialogTop(), 80);
        test::ClickButton(dialog, "ButtonCancel");
    });
    // After the run DialogLeft reads 100 again, so the move made while the dialog was open is not
    // kept.
    EXPECT_EQ(Browse.DialogLeft(), 100);
}

}  // namespace
