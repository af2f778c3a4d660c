// The confirm-replace and file-not-found prompts: texts, buttons and their modal results.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "engine/ShortcutPrompts.h"
#include "jobs/FileTools.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/ScriptedUserInterface.h"
#include "tests/windows/ModalDriver.h"
#include "windows/FrmConfirmReplace.h"
#include "windows/FrmNotFound.h"
#include "windows/WindowShortcutPrompts.h"

namespace {

// kAtt carries a backslash folder prefix and kOrg a slash path with spaces, so the tests can tell
// whether a prompt shows a whole name or only the part after the last separator of either kind.
const std::string kAtt = "docs\\Report 2024.pdf.qel";
const std::string kOrg = "/srv/archive/2024/Report 2024.pdf";

// Returns the text of the QLineEdit named `name`; a missing field fails the current test but
// yields an empty string, so the caller's comparisons still run instead of dereferencing null.
QString Text(QWidget* window, const char* name)
{
    auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit != nullptr ? edit->text() : QString();
}

// Unlike Text, a missing field is not reported here: it simply gives an empty tooltip.
QString Hint(QWidget* window, const char* name)
{
    auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name));
    return edit != nullptr ? edit->toolTip() : QString();
}

/// The captions of the visible push buttons, left to right.
std::vector<std::string> VisibleButtons(QWidget* window)
{
    // Pairs sort by x first, so captions come out in on-screen order from left to right; buttons
    // at the same x fall back to the alphabetical order of their captions.
    std::vector<std::pair<int, std::string>> found;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible()) found.emplace_back(button->x(), button->text().toStdString());
    std::sort(found.begin(), found.end());
    std::vector<std::string> captions;
    for (const auto& [x, caption] : found) captions.push_back(caption);
    return captions;
}

class ShortcutPrompts : public ::testing::Test {
protected:
    // Routes the prompts' Help buttons to the scripted user interface, whose HelpTopics the help
    // test compares afterwards.
    void SetUp() override
    {
        SetHelpHandler([](const std::string& file, int context) { return ui::Ui().ShowHelp(file, context); });
    }
    // Removes the handler so no later test keeps sending help requests into a scripted interface
    // that `user` no longer scopes.
    void TearDown() override { SetHelpHandler(nullptr); }

    // Scripted user interface for the length of one test; `user->HelpTopics` is read after the
    // prompts have closed.
    ui::ScopedScriptedUi user;
};

// The answer must be queued before ConfirmReplace runs, because the prompt is modal: the call
// returns only after `answer` has closed the window, and its modal result is what comes back.
int ConfirmWith(const std::function<void(QWidget*)>& answer)
{
    test::OnNextModal(answer);
    TWindowShortcutPrompts prompts;
    return prompts.ConfirmReplace(kAtt, kOrg);
}

// Same as ConfirmWith for the file-not-found prompt; allowKeep and allowRemove decide which of its
// optional buttons can be used.
int NotFoundWith(bool allowKeep, bool allowRemove, const std::function<void(QWidget*)>& answer)
{
    test::OnNextModal(answer);
    TWindowShortcutPrompts prompts;
    return prompts.ShowFileNotFound(kAtt, kOrg, allowKeep, allowRemove);
}

TEST_F(ShortcutPrompts, ConfirmReplaceShowsTheAttachmentWithItsFolderAndTheFileWithItsPath)
{
    const int result = ConfirmWith([](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Trovanta");
        // The attachment field shows kAtt unchanged, folder prefix included, whereas the
        // file-not-found prompt strips the folder.
        EXPECT_EQ(Text(window, "EditAttFilename").toStdString(), kAtt);
        EXPECT_EQ(Text(window, "EditOrgFilename").toStdString(), kOrg);
        // Only the original file's field carries the full path as a tooltip; the attachment field
        // has none.
        EXPECT_EQ(Hint(window, "EditOrgFilename").toStdString(), kOrg);
        EXPECT_TRUE(Hint(window, "EditAttFilename").isEmpty());
        auto* question = window->findChild<QLabel*>("LabelQuestion");
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), "Would you like to replace the shortcut with the original file?");
        EXPECT_EQ(window->findChild<QLabel*>("LabelAttachment")->text(), "The attachment");
        EXPECT_EQ(window->findChild<QLabel*>("LabelShortcut")->text(), "contains a shortcut to the file");
        EXPECT_EQ(VisibleButtons(window),
                  (std::vector<std::string>{"Yes", "No", "Yes to all", "Cancel", "Help"}));
        auto* field = window->findChild<QLineEdit*>("EditAttFilename");
        // Read-only and left out of the Tab order, so the user can neither edit the name nor land
        // on it by keyboard.
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus);
        test::ScreenshotIfAsked(*window, "FrmConfirmReplace");
        // Yes ends the modal loop, and ConfirmWith then returns mrYes.
        test::ClickButton(window, "ButtonYes");
    });
    EXPECT_EQ(result, prompt::mrYes);
}

TEST_F(ShortcutPrompts, ConfirmReplaceCutsALongPathInItsMiddleSoTheFileNameIsSeen)
{
    // A path far wider than the field, so the prompt has to shorten it.
    const std::string folder = "/home/ann/Documents/Customers/Attachments/2024/Customer Correspondence";
    const std::string org = folder + "/Quarterly Report of the Northern Region.pdf";
    test::OnNextModal([&](QWidget* window) {
        auto* field = window->findChild<QLineEdit*>("EditOrgFilename");
        const QString shown = field->text();
        // Both ends survive and an ellipsis (U+2026) replaces the middle, so the root folder and
        // the file name stay readable.
        EXPECT_TRUE(shown.startsWith("/home")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("Region.pdf")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // The shortened text must fit the field's own width when measured in the field's own font.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->width());
        // The tooltip still gives the untouched path.
        EXPECT_EQ(field->toolTip().toStdString(), org);
        test::ClickButton(window, "ButtonNo");
    });
    TWindowShortcutPrompts prompts;
    EXPECT_EQ(prompts.ConfirmReplace(kAtt, org), prompt::mrNo);
}

TEST_F(ShortcutPrompts, ConfirmReplaceReturnsTheModalResultOfEachWayOut)
{
    // Literal numbers pin the modal result values themselves, not only the prompt::mr* names;
    // Cancel, Escape and closing the window all give 2, the same value mrCancel has in the last
    // test of this file.
    EXPECT_EQ(ConfirmWith([](QWidget* w) { test::ClickButton(w, "ButtonNo"); }), 7);
    EXPECT_EQ(ConfirmWith([](QWidget* w) { test::ClickButton(w, "ButtonYesToAll"); }), 10);
    EXPECT_EQ(ConfirmWith([](QWidget* w) { test::ClickButton(w, "ButtonCancel"); }), 2);
    EXPECT_EQ(ConfirmWith([](QWidget* w) { test::PressEscape(w); }), 2);
    EXPECT_EQ(ConfirmWith([](QWidget* w) { w->close(); }), 2);
}

TEST_F(ShortcutPrompts, HelpShowsItsTopicAndLeavesThePromptOpen)
{
    // Help opens its topic without closing the prompt; the same answer then closes it with a
    // second button.
    EXPECT_EQ(ConfirmWith([](QWidget* w) {
                  test::ClickButton(w, "ButtonHelp");
                  EXPECT_TRUE(w->isVisible());
                  test::ClickButton(w, "ButtonNo");
              }),
              prompt::mrNo);
    EXPECT_EQ(NotFoundWith(true, true,
                           [](QWidget* w) {
                               test::ClickButton(w, "ButtonHelp");
                               EXPECT_TRUE(w->isVisible());
                               test::ClickButton(w, "ButtonDontReplace");
                           }),
              prompt::mrDontReplace);
    // Topics are recorded in call order: 41 from the confirm-replace prompt, then 40 from the
    // file-not-found prompt.
    EXPECT_EQ(user->HelpTopics, (std::vector<int>{41, 40}));
}

TEST_F(ShortcutPrompts, NotFoundShowsBothNamesWithoutTheirFolders)
{
    const int result = NotFoundWith(true, true, [](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Trovanta");
        // Unlike ConfirmReplace, both fields show only the name after the last separator: `docs\\`
        // is dropped from kAtt and the folder from kOrg.
        EXPECT_EQ(Text(window, "EditAttFilename"), "Report 2024.pdf.qel");
        EXPECT_EQ(Text(window, "EditOrgFilename"), "Report 2024.pdf");
        // The tooltip keeps kOrg whole, so the folder is still available to the user.
        EXPECT_EQ(Hint(window, "EditOrgFilename").toStdString(), kOrg);
        auto* info = window->findChild<QLabel*>("LabelNotFoundInfo");
        ASSERT_NE(info, nullptr);
        // The info text wraps, so its long sentences need no single-line width.
        EXPECT_TRUE(info->wordWrap());
        EXPECT_EQ(info->text(),
                  "The file could not be found.\n\nMaybe the file has been moved to another location. "
                  "In this case you have to edit the search paths.");
        test::ScreenshotIfAsked(*window, "FrmNotFound");
        // ButtonEdit ends the prompt with mrSearchPaths.
        test::ClickButton(window, "ButtonEdit");
    });
    EXPECT_EQ(result, prompt::mrSearchPaths);
}

TEST_F(ShortcutPrompts, NotFoundOffersKeepAndRemoveExactlyWhenAllowed)
{
    struct Case {
        bool keep, remove;
        std::vector<std::string> buttons;
    };
    // Each combination of allowKeep and allowRemove, with the captions expected from left to
    // right; Search paths, Cancel and Help appear in every row.
    const std::vector<Case> cases = {
        {true, true, {"Search paths...", "Do not replace", "Remove attachment", "Cancel", "Help"}},
        {true, false, {"Search paths...", "Do not replace", "Cancel", "Help"}},
        {false, true, {"Search paths...", "Remove attachment", "Cancel", "Help"}},
        {false, false, {"Search paths...", "Cancel", "Help"}},
    };
    for (const Case& c : cases) {
        // The result is not checked here; Cancel only closes each prompt so the next case can
        // open.
        NotFoundWith(c.keep, c.remove, [&c](QWidget* window) {
            EXPECT_EQ(VisibleButtons(window), c.buttons) << c.keep << c.remove;
            // Both buttons exist in every case, so findChild never yields null here; a disallowed
            // button is both hidden and disabled.
            EXPECT_EQ(window->findChild<QPushButton*>("ButtonDontReplace")->isEnabled(), c.keep);
            EXPECT_EQ(window->findChild<QPushButton*>("ButtonRemoveAtt")->isEnabled(), c.remove);
            test::ClickButton(window, "ButtonCancel");
        });
    }
}

TEST_F(ShortcutPrompts, NotFoundReturnsTheModalResultOfEachWayOut)
{
    // Literal values again; RemoveAtt and DontReplace are each tried with their own button
    // allowed.
    EXPECT_EQ(NotFoundWith(true, true, [](QWidget* w) { test::ClickButton(w, "ButtonRemoveAtt"); }), 103);
    EXPECT_EQ(NotFoundWith(true, false, [](QWidget* w) { test::ClickButton(w, "ButtonDontReplace"); }), 102);
    EXPECT_EQ(NotFoundWith(false, false, [](QWidget* w) { test::ClickButton(w, "ButtonCancel"); }), 2);
    EXPECT_EQ(NotFoundWith(false, false, [](QWidget* w) { test::PressEscape(w); }), 2);
    EXPECT_EQ(NotFoundWith(true, true, [](QWidget* w) { w->close(); }), 2);
}

TEST_F(ShortcutPrompts, ShowFileNotFoundTakesAWindowsPathApartAtItsBackslashes)
{
    test::OnNextModal([](QWidget* window) {
        // The free function opens a parentless prompt and splits the Windows path at its
        // backslashes: both fields show just the file names, and the tooltip keeps the whole path
        // with its drive.
        EXPECT_EQ(Text(window, "EditAttFilename"), "Plan.xls.qel");
        EXPECT_EQ(Text(window, "EditOrgFilename"), "Plan.xls");
        EXPECT_EQ(Hint(window, "EditOrgFilename"), "C:\\Data\\Plan.xls");
        test::ClickButton(window, "ButtonDontReplace");
    });
    EXPECT_EQ(ShowFileNotFound(nullptr, "Plan.xls.qel", "C:\\Data\\Plan.xls", true, false),
              prompt::mrDontReplace);
}

TEST_F(ShortcutPrompts, APathThatIsNoUtf8ShowsQuestionMarksForItsBytes)
{
    // "Ärchiv" and "Müller" in ISO 8859-1, as in a Latin-1 tree.
    test::OnNextModal([](QWidget* window) {
        // Each byte that is not valid UTF-8 comes out as a single "?", in the field and in the
        // tooltip alike; the prompt still opens, and Cancel still returns mrCancel.
        EXPECT_EQ(Text(window, "EditOrgFilename"), "M?ller.pdf");
        EXPECT_EQ(Hint(window, "EditOrgFilename"), "/home/u/?rchiv/M?ller.pdf");
        test::ClickButton(window, "ButtonCancel");
    });
    TWindowShortcutPrompts prompts;
    EXPECT_EQ(prompts.ShowFileNotFound(kAtt, "/home/u/\xC4rchiv/M\xFCller.pdf", true, true),
              prompt::mrCancel);
}

}  // namespace
