// The results of a run (a message box, or the results window when mails failed) and the about
// window.

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include "tests/windows/EditorTestSupport.h"
#include "windows/FrmAbout.h"
#include "windows/FrmResults.h"
#include "windows/LinkLabel.h"

namespace {

using namespace editor_test;

// Adds nothing to EditorTest; Shown, WhenModal, Child, GetMemo, Click and user_ are used
// unqualified, so they come from it or from editor_test, and user_ holds what the window code
// asked of the user.
class ResultsAndAbout : public EditorTest {};

// Each line ends in CRLF, so the memo check in the next test also shows the breaks turned into LF
// and the last one dropped.
const std::string kSummary = "Folders inspected: 1   \r\nItems inspected: 2   \r\n";

// A nonempty error list is what makes ShowResults open the results window instead of a message
// box.
TStringList TwoErrorLines()
{
    TStringList lines;
    lines.Add("*** 12/31/24 10:00:00:");
    lines.Add("Folder: Mailbox \\ Inbox");
    return lines;
}

TEST_F(ResultsAndAbout, RunWithoutErrorsShowsOnlyAnInformationBox)
{
    // A results window would stay open here, and the watchdog would fail the test.
    ShowResults(nullptr, kSummary, TStringList());
    // An empty summary still produces a box; Shown gives each message as caption, bar and text, so
    // this one reads just Trovanta|.
    ShowResults(nullptr, "", TStringList());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Trovanta|" + kSummary, "Trovanta|"}));
    // Both boxes are information boxes whose only button is OK.
    for (const ui::AskedMessage& message : user_->Messages) {
        EXPECT_EQ(message.Icon, ui::MsgIcon::Information);
        EXPECT_EQ(message.Buttons, unsigned(ui::mbOK));
    }
}

TEST_F(ResultsAndAbout, ErrorsShowBothBoxesWithASplitterBetweenThem)
{
    // Registered before ShowResults, which does not return while the window is modal; the script
    // runs inside it and must end it, here with Escape.
    WhenModal<TFormResults>([&](TFormResults& w) {
        EXPECT_EQ(w.windowTitle(), "Trovanta");
        EXPECT_EQ(GetMemo(w, "MemoResults"), "Folders inspected: 1   \nItems inspected: 2   ");
        EXPECT_EQ(GetMemo(w, "MemoMailErrors"), "*** 12/31/24 10:00:00:\nFolder: Mailbox \\ Inbox");
        EXPECT_TRUE(Child<QPlainTextEdit>(w, "MemoMailErrors")->isReadOnly());
        auto* results = Child<QGroupBox>(w, "GroupBox1");
        auto* errors = Child<QGroupBox>(w, "GroupBox2");
        auto* splitter = Child<QSplitter>(w, "Splitter");
        EXPECT_EQ(errors->title(), " The following errors occured while processing the e-mails ");
        ASSERT_TRUE(errors->isVisible());
        // Handle 0 of a QSplitter sits before the first widget and is never shown; handle 1 is the
        // one between the two boxes.
        QWidget* handle = splitter->handle(1);
        ASSERT_TRUE(handle->isVisible());
        // Dragging the handle 40 pixels down moves the boundary between the two boxes.
        const int resultsHeight = results->height();
        const int errorsHeight = errors->height();
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start + QPoint(0, 40));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, 40));
        // One pixel of slack for rounding, while the sum must stay exact: the errors box shrinks
        // by what the results box gains, e.g. 200 and 150 becoming 240 and 110.
        EXPECT_NEAR(results->height(), resultsHeight + 40, 1);
        EXPECT_EQ(results->height() + errors->height(), resultsHeight + errorsHeight);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    ShowResults(nullptr, kSummary, TwoErrorLines());
    // With error lines the window takes the place of the message box, so nothing was asked.
    EXPECT_TRUE(user_->Messages.empty());
}

TEST_F(ResultsAndAbout, ResultsWindowIsNeverShownEmpty)
{
    TFormResults nothing(nullptr);
    nothing.Execute();  // returns at once: neither a summary nor error lines
    EXPECT_FALSE(nothing.isVisible());

    TFormResults summaryOnly(nullptr);
    summaryOnly.Summary = kSummary;
    int spare = -1;
    WhenModal<TFormResults>([&](TFormResults& w) {
        auto* results = Child<QGroupBox>(w, "GroupBox1");
        // With only a summary the errors box is hidden and the results box takes its space.
        EXPECT_FALSE(Child<QWidget>(w, "GroupBox2")->isVisible());
        // The results box fills the client panel but for its inner border.
        spare = Child<QWidget>(w, "PanelClient")->height() - 16 - results->height();
        Click(w, "ButtonClose");
    });
    summaryOnly.Execute();
    EXPECT_EQ(spare, 0);
    // The Close button ends the window with result 1.
    EXPECT_EQ(summaryOnly.result(), 1);
}

TEST_F(ResultsAndAbout, AboutHasNoCaptionBarAndClosesOnlyByCloseOrEscape)
{
    WhenModal<TFormAbout>([&](TFormAbout& w) {
        EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(w.size(), QSize(450, 340));
        EXPECT_EQ(Child<QLabel>(w, "LabelInfo")->text(), "Trovanta");
        EXPECT_EQ(Child<QLabel>(w, "LabelVersion")->text(), "Version 4.1.0.1");
        // The bevel ends where the last line of the notice ends.
        EXPECT_EQ(Child<QFrame>(w, "Bevel1")->geometry().right(),
                  Child<QLabel>(w, "LabelCopyright3")->geometry().right());
        auto* web = Child<TLinkLabel>(w, "LabelWWW");
        // The link shows its target both as text and as tooltip; the click below hands that text
        // to the scripted user as a document to open.
        EXPECT_EQ(web->text(), web->toolTip());
        QTest::mouseClick(web, Qt::LeftButton);
        EXPECT_EQ(user_->Documents, std::vector<std::string>{web->toolTip().toStdString()});
        // close() is refused and Return does nothing; only the Escape below hides the box.
        w.close();
        QTest::keyClick(&w, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
    ShowAboutBox(nullptr);
    // Centred on the screen, also when its owner stands elsewhere.
    QWidget owner;
    // The owner stands at the top-left, so a box centred on its owner would not match the screen
    // centre checked below.
    owner.setGeometry(10, 10, 200, 100);
    owner.show();
    WhenModal<TFormAbout>([&](TFormAbout& w) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize size = w.frameGeometry().size();
        // Integer halves of the screen and frame sizes, e.g. a screen 1920 wide at x 0 and a
        // 450-pixel frame give x = 960 - 225 = 735.
        EXPECT_EQ(w.pos(), QPoint(screen.x() + screen.width() / 2 - size.width() / 2,
                                  screen.y() + screen.height() / 2 - size.height() / 2));
        // Clicking the Close link ends this second run.
        QTest::mouseClick(Child<TLinkLabel>(w, "LabelClose"), Qt::LeftButton);
    });
    ShowAboutBox(&owner);
    // Neither about box asked the user anything.
    EXPECT_TRUE(user_->Messages.empty());
}

}  // namespace
