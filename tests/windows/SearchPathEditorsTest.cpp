// The search path list window and the pair editor: filling, adding, editing, removing and
// moving pairs, the buttons' states and the round trip of the list.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "jobs/FileTools.h"
#include "jobs/SearchPathList.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/ScriptedUserInterface.h"
#include "tests/windows/ModalDriver.h"
#include "windows/FrmEditSearchPath.h"
#include "windows/FrmEditSearchPaths.h"
#include "windows/JamBrowseDialog.h"
#include "windows/WindowShortcutPrompts.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
// value.
QTreeWidget* ListOf(QWidget* window)
{
    auto* list = window->findChild<QTreeWidget*>("ListView");
    EXPECT_NE(list, nullptr);
    return list;
}

// One pair per row: the text of column 0 and column 1.
Rows RowsOf(QWidget* window)
{
    Rows rows;
    QTreeWidget* list = ListOf(window);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.emplace_back(list->topLevelItem(i)->text(0).toStdString(),
                          list->topLevelItem(i)->text(1).toStdString());
    return rows;
}

int SelectedRow(QWidget* window)
{
    QTreeWidget* list = ListOf(window);
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // The row index of the first selected item, or -1 when nothing is selected.
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
}

void SelectRow(QWidget* window, int row)
{
    QTreeWidget* list = ListOf(window);
    // Making the item current also selects it, as the selection checks below rely on.
    list->setCurrentItem(list->topLevelItem(row));
}

bool Enabled(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(name)->isEnabled();
}

/// Edit..., Remove, Up, Down.
std::vector<bool> RowButtons(QWidget* window)
{
    return {Enabled(window, "ButtonEdit"), Enabled(window, "ButtonRemove"), Enabled(window, "ButtonUp"),
            Enabled(window, "ButtonDown")};
}

QLineEdit* Field(QWidget* window, const char* name)
{
    return window->findChild<QLineEdit*>(name);
}

/// Clicks ButtonName of the list window and answers the pair editor that opens with the two
/// folders (OK) or, with Cancel, cancels it.
void EditPairVia(QWidget* list, const char* buttonName, const std::string& org, const std::string& next,
                 bool ok = true)
{
    // Queued before the click, which opens the pair editor modally and returns only when it
    // closes; org and next are captured by reference and read during that click.
    test::OnNextModal([&](QWidget* pair) {
        Field(pair, "EditOrgPath")->setText(QString::fromStdString(org));
        Field(pair, "EditNewPath")->setText(QString::fromStdString(next));
        test::ClickButton(pair, ok ? "ButtonOK" : "ButtonCancel");
    });
    test::ClickButton(list, buttonName);
}

class SearchPathEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Help goes to the scripted UI so HelpTopics records it; TearDown clears the handler.
        SetHelpHandler([](const std::string& file, int context) { return ui::Ui().ShowHelp(file, context); });
        // Three kinds of line: a plain pair, a line without an equals sign and a line with two.
        List.SetText("/old/docs=/new/docs\nlonely\n/a=/b=c\n");
    }
    void TearDown() override { SetHelpHandler(nullptr); }

    /// Runs the list window over List with Script; its result.
    bool Edit(const std::function<void(QWidget*)>& script)
    {
        test::OnNextModal(script);
        // /default/org/ is the original root that Add offers.
        return EditSearchPaths(nullptr, "/default/org/", List);
    }

    ui::ScopedScriptedUi user;
    TSearchPathList List;
};

TEST_F(SearchPathEditors, ListShowsOnePairPerRowAndWritesEveryRowBackWithItsEqualsSign)
{
    const bool accepted = Edit([](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Trovanta - Edit search paths");
        QTreeWidget* list = ListOf(window);
        EXPECT_EQ(list->headerItem()->text(0), "Original root path");
        EXPECT_EQ(list->headerItem()->text(1), "also search here");
        EXPECT_EQ(list->columnWidth(0), 200);
        // A line is split at its first equals sign, so /a=/b=c gives /a and /b=c, and lonely gets
        // an empty second column.
        EXPECT_EQ(RowsOf(window), (Rows{{"/old/docs", "/new/docs"}, {"lonely", ""}, {"/a", "/b=c"}}));
        // Nothing is selected when the window opens, so all four row buttons are off.
        EXPECT_EQ(RowButtons(window), (std::vector<bool>{false, false, false, false}));
        test::ScreenshotIfAsked(*window, "FrmEditSearchPaths");
        test::ClickButton(window, "ButtonOK");
    });
    EXPECT_TRUE(accepted);
    // Written back with CRLF line ends, and the lonely line gains its equals sign.
    EXPECT_EQ(List.Text(), "/old/docs=/new/docs\r\nlonely=\r\n/a=/b=c\r\n");
}

TEST_F(SearchPathEditors, RowButtonsFollowTheSelection)
{
    Edit([](QWidget* window) {
        SelectRow(window, 0);
        // Up is off on the first row and Down on the last.
        EXPECT_EQ(RowButtons(window), (std::vector<bool>{true, true, false, true}));
        SelectRow(window, 1);
        EXPECT_EQ(RowButtons(window), (std::vector<bool>{true, true, true, true}));
        SelectRow(window, 2);
        EXPECT_EQ(RowButtons(window), (std::vector<bool>{true, true, true, false}));
        ListOf(window)->clearSelection();
        EXPECT_EQ(RowButtons(window), (std::vector<bool>{false, false, false, false}));
        test::ClickButton(window, "ButtonCancel");
    });
}

TEST_F(SearchPathEditors, AddAppendsWithoutSelectionAndInsertsBeforeTheSelectedRow)
{
    const bool accepted = Edit([](QWidget* window) {
        // Without a selection the new pair goes to the end, index 3, and becomes selected.
        EditPairVia(window, "ButtonAdd", "/end/org", "/end/new");
        EXPECT_EQ(RowsOf(window).back(), (std::pair<std::string, std::string>{"/end/org", "/end/new"}));
        EXPECT_EQ(SelectedRow(window), 3);
        SelectRow(window, 1);
        // With row 1 selected the pair is inserted before it, so lonely moves to index 2 and the
        // new pair is selected.
        EditPairVia(window, "ButtonAdd", "/second/org", "/second/new");
        EXPECT_EQ(RowsOf(window)[1], (std::pair<std::string, std::string>{"/second/org", "/second/new"}));
        EXPECT_EQ(RowsOf(window)[2].first, "lonely");
        EXPECT_EQ(SelectedRow(window), 1);
        test::ClickButton(window, "ButtonOK");
    });
    EXPECT_TRUE(accepted);
    // Three rows plus two added make five.
    EXPECT_EQ(List.Count(), 5u);
    EXPECT_EQ(List[1], "/second/org=/second/new");
    EXPECT_EQ(List[4], "/end/org=/end/new");
}

TEST_F(SearchPathEditors, AddOffersTheDefaultOriginalRootAndAnEmptyNewRoot)
{
    Edit([](QWidget* window) {
        test::OnNextModal([](QWidget* pair) {
            EXPECT_EQ(pair->windowTitle(), "New search path");
            EXPECT_EQ(Field(pair, "EditOrgPath")->text(), "/default/org/");
            EXPECT_EQ(Field(pair, "EditNewPath")->text(), "");
            // The original root is filled in already, so the focus starts in the new root field.
            EXPECT_EQ(pair->focusWidget(), Field(pair, "EditNewPath"));
            test::ScreenshotIfAsked(*pair, "FrmEditSearchPath");
            test::ClickButton(pair, "ButtonCancel");
        });
        test::ClickButton(window, "ButtonAdd");
        // Cancel adds nothing.
        EXPECT_EQ(RowsOf(window).size(), 3u);
        test::ClickButton(window, "ButtonCancel");
    });
}

TEST_F(SearchPathEditors, EditChangesTheSelectedRowInPlace)
{
    const bool accepted = Edit([](QWidget* window) {
        SelectRow(window, 1);
        test::OnNextModal([](QWidget* pair) {
            EXPECT_EQ(pair->windowTitle(), "Edit search path");
            EXPECT_EQ(Field(pair, "EditOrgPath")->text(), "lonely");
            EXPECT_EQ(Field(pair, "EditNewPath")->text(), "");
            Field(pair, "EditOrgPath")->setText("/was/here");
            Field(pair, "EditNewPath")->setText("/is/there");
            test::ClickButton(pair, "ButtonOK");
        });
        test::ClickButton(window, "ButtonEdit");
        EXPECT_EQ(RowsOf(window)[1], (std::pair<std::string, std::string>{"/was/here", "/is/there"}));
        // Cancelled, so the row keeps the values set just before.
        EditPairVia(window, "ButtonEdit", "/not", "/taken", false);
        EXPECT_EQ(RowsOf(window)[1].first, "/was/here");
        test::ClickButton(window, "ButtonOK");
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(List[1], "/was/here=/is/there");
}

TEST_F(SearchPathEditors, RemoveSelectsTheNextRowOrTheNewLastRow)
{
    List.SetText("1=a\n2=b\n3=c\n");
    const bool accepted = Edit([](QWidget* window) {
        SelectRow(window, 0);
        // Removing row 0 selects the row that followed it, now at index 0.
        test::ClickButton(window, "ButtonRemove");
        EXPECT_EQ(RowsOf(window), (Rows{{"2", "b"}, {"3", "c"}}));
        EXPECT_EQ(SelectedRow(window), 0);
        SelectRow(window, 1);
        // Removing the last row selects the new last row, here index 0.
        test::ClickButton(window, "ButtonRemove");
        EXPECT_EQ(RowsOf(window), (Rows{{"2", "b"}}));
        EXPECT_EQ(SelectedRow(window), 0);
        // Removing the only row leaves the list empty and every row button off.
        test::ClickButton(window, "ButtonRemove");
        EXPECT_TRUE(RowsOf(window).empty());
        EXPECT_EQ(RowButtons(window), (std::vector<bool>{false, false, false, false}));
        test::ClickButton(window, "ButtonOK");
    });
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(List.Empty());
}

TEST_F(SearchPathEditors, UpAndDownMoveThePairWithTheSelection)
{
    List.SetText("1=a\n2=b\n3=c\n");
    const bool accepted = Edit([](QWidget* window) {
        SelectRow(window, 2);
        test::ClickButton(window, "ButtonUp");
        // Up swaps the selected pair with the one above and keeps it selected: 3=c moves from
        // index 2 to 1.
        EXPECT_EQ(RowsOf(window), (Rows{{"1", "a"}, {"3", "c"}, {"2", "b"}}));
        EXPECT_EQ(SelectedRow(window), 1);
        test::ClickButton(window, "ButtonUp");
        EXPECT_EQ(SelectedRow(window), 0);
        EXPECT_FALSE(Enabled(window, "ButtonUp"));
        test::ClickButton(window, "ButtonDown");
        test::ClickButton(window, "ButtonDown");
        EXPECT_EQ(RowsOf(window), (Rows{{"1", "a"}, {"2", "b"}, {"3", "c"}}));
        EXPECT_EQ(SelectedRow(window), 2);
        EXPECT_FALSE(Enabled(window, "ButtonDown"));
        test::ClickButton(window, "ButtonOK");
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(List.Text(), "1=a\r\n2=b\r\n3=c\r\n");
}

TEST_F(SearchPathEditors, FoldersWhoseNamesAreNoUtf8ShowQuestionMarksAndKeepTheirBytes)
{
    // "Müller" and "Ärchiv" in ISO 8859-1, as in a Latin-1 tree.
    test::TempDir dir;
    const std::string archive = (dir / "\xC4rchiv").string();
    std::filesystem::create_directories(archive);
    List.SetText("/home/u/M\xFCller=/srv/M\xFCller\n1=a\n");
    const bool accepted = Edit([&](QWidget* window) {
        // Bytes that are not valid UTF-8 show as question marks in both columns.
        EXPECT_EQ(RowsOf(window)[0], (std::pair<std::string, std::string>{"/home/u/M?ller", "/srv/M?ller"}));
        SelectRow(window, 0);
        // The pair moves down to index 1, where it is edited below.
        test::ClickButton(window, "ButtonDown");
        test::OnNextModal([&](QWidget* pair) {
            EXPECT_EQ(Field(pair, "EditOrgPath")->text(), "/home/u/M?ller");
            test::OnNextModal([&](QWidget* browser) {
                auto* dialog = qobject_cast<TJamBrowseDialog*>(browser);
                ASSERT_NE(dialog, nullptr);
                // Selected by an item list built from the path's bytes, not by the shown text.
                ASSERT_TRUE(dialog->SelectItem(*PathToPidl(std::nullopt, archive)));
                test::ClickButton(browser, "ButtonOK");
            });
            test::ClickButton(pair, "ButtonBrowseNew");
            // The field shows the browsed folder with its invalid byte as a question mark.
            EXPECT_EQ(Field(pair, "EditNewPath")->text().toStdString(), (dir / "?rchiv").string());
            test::ClickButton(pair, "ButtonOK");
        });
        test::ClickButton(window, "ButtonEdit");
        EXPECT_EQ(RowsOf(window)[1].second, (dir / "?rchiv").string());
        test::ClickButton(window, "ButtonOK");
    });
    EXPECT_TRUE(accepted);
    // Both roots are stored with their original bytes although the fields showed question marks,
    // and the pair stays after 1=a.
    EXPECT_EQ(List.Text(), "1=a\r\n/home/u/M\xFCller=" + archive + "\r\n");
}

TEST_F(SearchPathEditors, CancelAfterChangesLeavesTheCallersListAsItWas)
{
    // Kept to prove that nothing reaches the caller's list on cancel.
    const std::string before = List.Text();
    const bool accepted = Edit([](QWidget* window) {
        EditPairVia(window, "ButtonAdd", "/x", "/y");
        EditPairVia(window, "ButtonAdd", "/z", "/w");
        SelectRow(window, 0);
        test::ClickButton(window, "ButtonRemove");
        // Escape discards the two additions and the removal.
        test::PressEscape(window);
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(List.Text(), before);

    // The same holds through TWindowShortcutPrompts, closed by the close box.
    TWindowShortcutPrompts prompts;
    test::OnNextModal([](QWidget* window) {
        EditPairVia(window, "ButtonAdd", "/x", "/y");
        window->close();
    });
    EXPECT_FALSE(prompts.EditSearchPaths("/d/", List));
    EXPECT_EQ(List.Text(), before);
}

TEST_F(SearchPathEditors, HelpOfBothWindowsShowsTopic40)
{
    Edit([](QWidget* window) {
        // Help in the list window, then in the pair editor; neither closes its window, and both
        // ask for topic 40.
        test::ClickButton(window, "ButtonHelp");
        test::OnNextModal([](QWidget* pair) {
            test::ClickButton(pair, "ButtonHelp");
            EXPECT_TRUE(pair->isVisible());
            test::ClickButton(pair, "ButtonCancel");
        });
        test::ClickButton(window, "ButtonAdd");
        EXPECT_TRUE(window->isVisible());
        test::ClickButton(window, "ButtonCancel");
    });
    EXPECT_EQ(user->HelpTopics, (std::vector<int>{40, 40}));
}

// ---- The pair editor on its own ----------------------------------------------------------

class PairEditor : public ::testing::Test {
protected:
    /// Runs the pair editor with the two texts typed, clicking OK; its result.
    bool Accept(const std::string& org, const std::string& next)
    {
        // When OK is refused the editor stays open, and Cancel then closes it so Execute returns
        // false.
        test::OnNextModal([&](QWidget* window) {
            Field(window, "EditOrgPath")->setText(QString::fromStdString(org));
            Field(window, "EditNewPath")->setText(QString::fromStdString(next));
            test::ClickButton(window, "ButtonOK");
            if (window->isVisible()) test::ClickButton(window, "ButtonCancel");
        });
        return Editor.Execute();
    }

    ui::ScopedScriptedUi user;
    TFormEditSearchPath Editor;
};

TEST_F(PairEditor, DropsBlanksAndStoresFullPaths)
{
    // Blanks and a tab are trimmed, .. is resolved with the trailing slash kept, and a relative
    // path is joined to the current directory.
    ASSERT_TRUE(Accept("  /srv/old/../archive/  ", "\trelative/folder "));
    EXPECT_EQ(Editor.OrgPath(), "/srv/archive/");
    EXPECT_EQ(Editor.NewPath(), (std::filesystem::current_path() / "relative/folder").string());
    EXPECT_TRUE(user->Messages.empty());
}

TEST_F(PairEditor, KeepsWindowsRootsOfShortcutsMadeOnWindowsAsTyped)
{
    // Paths with a drive letter or a leading double backslash are only trimmed.
    ASSERT_TRUE(Accept(" C:\\Users\\Old\\ ", "\\\\server\\share\\moved"));
    EXPECT_EQ(Editor.OrgPath(), "C:\\Users\\Old\\");
    EXPECT_EQ(Editor.NewPath(), "\\\\server\\share\\moved");
}

TEST_F(PairEditor, AnEmptyFieldOrAnOriginalRootWithAnEqualsSignKeepsTheEditorOpenWithTheFocusThere)
{
    const std::string equalsSign =
        "The original root directory cannot contain \"=\": the search paths would read it as a different "
        "pair.";
    // Each case gives the two texts, the field that must hold the focus and the one message
    // expected.
    for (const auto& [org, next, emptyField, message] :
         std::vector<std::tuple<std::string, std::string, const char*, std::string>>{
             {"   ", "/new", "EditOrgPath", "Field is required."},
             {"/org", "", "EditNewPath", "Field is required."},
             {"/a=b", "/new", "EditOrgPath", equalsSign}}) {
        bool stayedOpen = false;
        QWidget* focused = nullptr;
        test::OnNextModal([&](QWidget* window) {
            Field(window, "EditOrgPath")->setText(QString::fromStdString(org));
            Field(window, "EditNewPath")->setText(QString::fromStdString(next));
            test::ClickButton(window, "ButtonOK");
            stayedOpen = window->isVisible();
            focused = window->focusWidget();
            test::ClickButton(window, "ButtonCancel");
        });
        // Cleared so each case counts only its own message.
        user->Messages.clear();
        EXPECT_FALSE(Editor.Execute());
        EXPECT_TRUE(stayedOpen);
        // Editor is the window itself, so its own field is compared with the focus seen inside the
        // run.
        EXPECT_EQ(focused, Field(&Editor, emptyField));
        ASSERT_EQ(user->Messages.size(), 1u);
        EXPECT_EQ(user->Messages[0].Text, message);
        EXPECT_EQ(user->Messages[0].Caption, "Trovanta");
    }
}

TEST(ExpandUNCFileName, MakesFullPathsAndLeavesWindowsPathsAlone)
{
    const std::string cwd = std::filesystem::current_path().string();
    // . and .. are resolved without the file system, /.. stops at /, a trailing slash stays unless
    // the path ends in ., relative paths get the current directory, and Windows forms stay
    // unchanged even with ..
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b", "/a/b"},
        {"/a/b/", "/a/b/"},
        {"/a/./b/../c", "/a/c"},
        {"/a/b/.", "/a/b"},
        {"/..", "/"},
        {"x", cwd + "/x"},
        {"./x/", cwd + "/x/"},
        {"C:\\Old", "C:\\Old"},
        {"d:/mixed/../kept", "d:/mixed/../kept"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"", ""},
    };
    for (const auto& [typed, full] : cases) EXPECT_EQ(ExpandUNCFileName(typed), full) << typed;
}

}  // namespace
