// Every window of the system shows every caption whole, whatever the desktop's font. The test
// program runs once per font resolution (QT_FONT_DPI 96, 120 and 144: 9 to 12 point desktop
// fonts and 1.5 scale), and each window is looked at as it first shows.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "jobs/SearchPathList.h"
#include "platform/runtime/StringList.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/windows/MainWindowTestSupport.h"
#include "tests/windows/ModalDriver.h"
#include "windows/FrmAbout.h"
#include "windows/FrmConfirmReplace.h"
#include "windows/FrmEditAutoOption.h"
#include "windows/FrmEditFilter.h"
#include "windows/FrmEditJob_CopyMove.h"
#include "windows/FrmEditJob_DeleteAtts.h"
#include "windows/FrmEditJob_DeleteEmails.h"
#include "windows/FrmEditJob_ExportEmails.h"
#include "windows/FrmEditJob_SaveAtts.h"
#include "windows/FrmEditMe.h"
#include "windows/FrmEditSearchPath.h"
#include "windows/FrmEditSearchPaths.h"
#include "windows/FrmEditSendOptions.h"
#include "windows/FrmNotFound.h"
#include "windows/FrmResults.h"
#include "windows/JAMDialogs.h"

namespace {

using namespace main_window_test;

// Strips mnemonic ampersands: each '&' not followed by another '&' is removed, so "&Help" becomes
// "Help" and "A && B" becomes "A & B".
QString Caption(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

/// The width the text of `control` takes, or 0 for a control without a caption.
int CaptionWidth(const QWidget& control)
{
    const QFontMetrics metrics = control.fontMetrics();
    // Check boxes and radio buttons report their minimum size hint, which covers the indicator as
    // well as the text.
    if (const auto* box = qobject_cast<const QCheckBox*>(&control)) return box->minimumSizeHint().width();
    if (const auto* radio = qobject_cast<const QRadioButton*>(&control))
        return radio->minimumSizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        if (button->text().isEmpty()) return 0;
        // A push button needs its caption's advance, measured without mnemonic marks, plus 4
        // pixels; a caption 60 pixels wide needs 64.
        return metrics.horizontalAdvance(Caption(button->text())) + 4;
    }
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        // A wrapping label can break its text over several lines, so it never counts as cut; an
        // empty label has no caption.
        if (label->wordWrap() || label->text().isEmpty()) return 0;
        return label->minimumSizeHint().width();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&control))
        return QFontMetrics(group->font()).horizontalAdvance(group->title()) + 8;
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return metrics.horizontalAdvance(combo->currentText()) + 24;
    // Every other kind returns 0 and is left out of both the width check and the overlap check.
    return 0;
}

/// "A overlaps B" for each two visible controls with a caption that stand on one parent and
/// cover each other (a text moved by a larger font over its neighbour).
void AddOverlaps(QWidget& window, std::vector<std::string>& found)
{
    // Only visible controls with a caption take part; for n such controls, n(n-1)/2 pairs are
    // tested.
    std::vector<QWidget*> captioned;
    for (QWidget* control : window.findChildren<QWidget*>())
        if (control->isVisibleTo(&window) && CaptionWidth(*control) > 0) captioned.push_back(control);
    for (std::size_t i = 0; i < captioned.size(); ++i)
        for (std::size_t j = i + 1; j < captioned.size(); ++j)
            if (captioned[i]->parentWidget() == captioned[j]->parentWidget() &&
                captioned[i]->geometry().intersects(captioned[j]->geometry()))
                found.push_back(captioned[i]->objectName().toStdString() + " overlaps " +
                                captioned[j]->objectName().toStdString());
}

/// "name: text (needs N, has M)" for each visible control of `window` whose caption is wider
/// than the control; saves a picture of the window when asked to.
std::vector<std::string> CutCaptions(QWidget& window, const std::string& picture)
{
    // The picture name records the resolution: QT_FONT_DPI, or 96 when unset, with "-font" added
    // when high-DPI scaling is switched off, as in "FrmMain-120-font".
    std::string dpi = "96";
    if (const char* set = std::getenv("QT_FONT_DPI")) dpi = set;
    if (const char* scaled = std::getenv("QT_ENABLE_HIGHDPI_SCALING"); scaled && *scaled == '0')
        dpi += "-font";
    test::ScreenshotIfAsked(window, picture + "-" + dpi);
    std::vector<std::string> cut;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window)) continue;
        const int needed = CaptionWidth(*control);
        // Controls without a caption give 0 and always pass.
        if (needed <= control->width()) continue;
        // Group boxes have no "text" property, so their title is reported instead.
        QString text = control->property("text").toString();
        if (auto* group = qobject_cast<QGroupBox*>(control)) text = group->title();
        cut.push_back(control->objectName().toStdString() + ": \"" + text.toStdString() + "\" needs " +
                      std::to_string(needed) + ", has " + std::to_string(control->width()));
    }
    // Overlaps are appended after the width problems, so an empty list means the window passed
    // both checks.
    AddOverlaps(window, cut);
    return cut;
}

/// Runs `open` and checks the first modal window it shows, then closes it with Escape.
void ExpectWhole(const std::string& picture, const std::function<void()>& open)
{
    // The check is queued before `open` runs because the window is modal; `picture` is captured by
    // value because the lambda runs later, inside that call.
    test::OnNextModal([picture](QWidget* window) {
        EXPECT_EQ(CutCaptions(*window, picture), std::vector<std::string>{}) << picture;
        // Escape closes the window and lets `open` return.
        test::PressEscape(window);
    });
    open();
}

class WindowLayout : public MainWindowTest {};

TEST_F(WindowLayout, MainWindowShowsEveryCaptionWhole)
{
    // Ticked boxes are bold and underlined: every action is ticked (the longer of the two marks).
    TManualOptions job = InboxJob();
    for (TOptions_CopyMove* part : {&job.CopyEmails1(), &job.CopyEmails2(), &job.MoveEmails()})
        part->Active = true;
    job.Filter().Active = job.ExportEmails().Active = job.Reimport().Active = true;
    job.SaveAttachments().Active = job.DeleteAttachments().Active = job.DeleteEmails().Active = true;
    // ReadUnread is set through its Mode rather than an Active flag.
    job.ReadUnread().Mode = 2;
    // Saved under RegKeyAdHoc before Open runs, so these settings are in place when the main
    // window first shows.
    job.SaveToRegistry(RegKeyAdHoc);
    Open([](TFormMain& w) {
        // The main window is checked directly rather than through ExpectWhole, and is left with
        // its Cancel button.
        EXPECT_EQ(CutCaptions(w, "FrmMain"), std::vector<std::string>{});
        Click(w, "ButtonCancel");
    });
}

TEST_F(WindowLayout, EditorsShowEveryCaptionWhole)
{
    // Each editor gets its own ExpectWhole, so any failure names the window by its picture name.
    ExpectWhole("FrmEditFilter", [] { TFormEditFilter(nullptr).Execute(); });
    ExpectWhole("FrmEditJob_CopyMove", [this] {
        TFormEditJob_CopyMove form(nullptr);
        // The copy/move editor is given the test's Outlook application before Execute.
        form.OutlookApp = app.Get();
        form.Execute();
    });
    ExpectWhole("FrmEditJob_ExportEmails", [] { TFormEditJob_ExportEmails(nullptr).Execute(); });
    ExpectWhole("FrmEditJob_SaveAtts", [] { TFormEditJob_SaveAtts(nullptr).Execute(); });
    ExpectWhole("FrmEditJob_DeleteAtts", [] { TFormEditJob_DeleteAtts(nullptr).Execute(); });
    ExpectWhole("FrmEditJob_DeleteEmails", [] { TFormEditJob_DeleteEmails(nullptr).Execute(); });
    ExpectWhole("FrmEditAutoOption", [] { TFormEditAutoOption(nullptr).Execute(); });
    ExpectWhole("FrmEditSendOptions", [] { TFormEditSendOptions(nullptr).Execute(); });
    ExpectWhole("FrmEditMe", [] { EditMyAddresses(nullptr); });
    ExpectWhole("OutlookFolderPicker", [this] { PickOutlookFolder(nullptr, *app); });
}

TEST_F(WindowLayout, PromptsAndSmallWindowsShowEveryCaptionWhole)
{
    ExpectWhole("FrmConfirmReplace", [] {
        TFormConfirmReplace form;
        // Sample names give the prompt's fields content, as in a real confirm-replace.
        form.SetAttFilename("Report.pdf.qel");
        form.SetOrgFilename("/home/ann/Documents/Report.pdf");
        form.Execute();
    });
    // Both optional buttons are allowed, so the not-found prompt shows its full set of buttons.
    ExpectWhole("FrmNotFound", [] { TFormNotFound().Execute(true, true); });
    ExpectWhole("FrmEditSearchPath", [] { TFormEditSearchPath().Execute(); });
    ExpectWhole("FrmEditSearchPaths", [] { TFormEditSearchPaths().Execute(); });
    TStringList errors;
    // One error line gives the results window a list entry to lay out.
    errors.Add("Inbox: Invoice 2024: The file could not be written.");
    ExpectWhole("FrmResults", [&] { ShowResults(nullptr, "1 e-mail processed.", errors); });
    ExpectWhole("FrmAbout", [] { ShowAboutBox(nullptr); });
    ExpectWhole("JamBrowseForFolder", [] { TJamBrowseForFolder().Execute(); });
}

// The help pages name the controls of their windows in bold: each such name is the caption (or
// the start of the caption) of a control that the window shows.

QString Normal(QString text)
{
    // Mnemonics are removed, runs of white space collapsed and trailing colons dropped, so "&File
    // name:" becomes "File name".
    text = Caption(text).simplified();
    while (text.endsWith(u':')) text.chop(1);
    return text.trimmed();
}

/// The captions of the visible controls of `window`, and its combo boxes' items.
std::set<QString> Captions(QWidget& window)
{
    // The window title counts as a caption too.
    std::set<QString> captions{Normal(window.windowTitle())};
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window)) continue;
        // Group titles and every combo item count, not only the item currently on show.
        if (auto* group = qobject_cast<QGroupBox*>(control)) captions.insert(Normal(group->title()));
        if (auto* combo = qobject_cast<QComboBox*>(control))
            for (int i = 0; i < combo->count(); ++i) captions.insert(Normal(combo->itemText(i)));
        const QString text = control->property("text").toString();
        // Any widget with a "text" property contributes; the text is read as HTML, so rich-text
        // labels compare as plain text.
        if (!text.isEmpty()) captions.insert(Normal(QTextDocumentFragment::fromHtml(text).toPlainText()));
    }
    return captions;
}

/// The bold names of help topic `topic`.
std::vector<QString> BoldNames(int topic)
{
    // Pages are read from help/topic-<topic>.html under the source tree; a page that cannot be
    // opened fails the test and yields no names.
    QFile page(QString::fromStdString((test::SourceDir() / "help").string()) + "/topic-" +
               QString::number(topic) + ".html");
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << topic;
    const QString html = QString::fromUtf8(page.readAll());
    std::vector<QString> names;
    // Non-greedy, so each <b>...</b> pair is one match; tags nested inside a bold run are removed
    // by the HTML-to-text step.
    static const QRegularExpression kBold(QStringLiteral("<b>(.*?)</b>"));
    for (auto it = kBold.globalMatch(html); it.hasNext();)
        names.push_back(Normal(QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText()));
    return names;
}

/// The bold names of `topic` that no caption of the windows `open` shows starts with.
class HelpPages : public MainWindowTest {
protected:
    void Look(const std::function<void()>& open)
    {
        // Adds the captions of the next modal window to captions_, so several windows can be
        // looked at before one topic is checked.
        test::OnNextModal([this](QWidget* window) {
            const std::set<QString> seen = Captions(*window);
            captions_.insert(seen.begin(), seen.end());
            test::PressEscape(window);
        });
        open();
    }
    std::vector<std::string> Unknown(int topic)
    {
        std::vector<std::string> unknown;
        for (const QString& name : BoldNames(topic)) {
            // A bold name passes when any collected caption starts with it, so a help page may
            // name just the start of a longer caption.
            const bool shown = std::any_of(captions_.begin(), captions_.end(),
                                           [&](const QString& caption) { return caption.startsWith(name); });
            if (!shown) unknown.push_back(name.toStdString());
        }
        // Cleared after each check, so every topic is matched only against the windows looked at
        // since the previous call.
        captions_.clear();
        return unknown;
    }

    std::set<QString> captions_;
};

TEST_F(HelpPages, NameOnlyWhatTheirWindowsShow)
{
    const std::vector<std::string> none;
    Open([this](TFormMain& w) {
        // Opened through Open rather than through Look, so its captions are assigned directly,
        // which also drops anything collected before.
        captions_ = Captions(w);
        Click(w, "ButtonCancel");
    });
    EXPECT_EQ(Unknown(10), none);
    Look([] { TFormEditFilter(nullptr).Execute(); });
    EXPECT_EQ(Unknown(21), none);
    // Both modes are looked at, and their captions are pooled for topic 22.
    for (const bool move : {false, true})
        Look([this, move] {
            TFormEditJob_CopyMove form(nullptr);
            form.OutlookApp = app.Get();
            form.MoveMode = move;
            form.Execute();
        });
    EXPECT_EQ(Unknown(22), none);
    Look([] { TFormEditJob_ExportEmails(nullptr).Execute(); });
    EXPECT_EQ(Unknown(23), none);
    Look([] { TFormEditJob_SaveAtts(nullptr).Execute(); });
    EXPECT_EQ(Unknown(25), none);
    Look([] { TFormEditJob_DeleteAtts(nullptr).Execute(); });
    EXPECT_EQ(Unknown(26), none);
    Look([] { TFormEditJob_DeleteEmails(nullptr).Execute(); });
    EXPECT_EQ(Unknown(28), none);
    Look([] { TFormEditAutoOption(nullptr).Execute(); });
    EXPECT_EQ(Unknown(31), none);
    // Three windows share topic 40, so all of them are looked at before the check.
    Look([] { TFormNotFound().Execute(true, true); });
    Look([] { TFormEditSearchPath().Execute(); });
    Look([] { TFormEditSearchPaths().Execute(); });
    EXPECT_EQ(Unknown(40), none);
    // The confirm-replace prompt and the send options share topic 41.
    Look([] { TFormConfirmReplace().Execute(); });
    Look([] { TFormEditSendOptions(nullptr).Execute(); });
    EXPECT_EQ(Unknown(41), none);
    Look([] { EditMyAddresses(nullptr); });
    EXPECT_EQ(Unknown(43), none);
}

}  // namespace
