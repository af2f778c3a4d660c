// The per-class handlers: what they ask the visual styles to draw and what they answer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include "platform/uxtheme/Gdi.h"
#include "tests/themes/support/SampleForm.h"
#include "tests/themes/support/ThemeTestSupport.h"
#include "themes/ControlWindowProc.h"
#include "themes/ThemeMgr.h"

using namespace themes;
using namespace themes_test;
using uxtheme::RECT;

namespace {

/// Counts the paint events each of some widgets gets (Paints, in the order of the widgets).
class PaintCounter : public QObject {
public:
    // Paints has one counter per widget, in the order given. Each widget gets this object as an
    // event filter.
    explicit PaintCounter(const std::vector<QWidget*>& widgets) : Paints(widgets.size()), widgets_(widgets)
    {
        for (QWidget* widget : widgets_) widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto it = std::find(widgets_.begin(), widgets_.end(), watched);
        // The iterator's distance from the start gives the counter's index. Events of other
        // objects are ignored, and returning false lets the paint go ahead.
        if (event->type() == QEvent::Paint && it != widgets_.end()) ++Paints[it - widgets_.begin()];
        return false;
    }

    std::vector<int> Paints;

private:
    std::vector<QWidget*> widgets_;
};

/// The sample form taken over by a manager, over the library given.
class ControlHandlersTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the theme library is set up before the sample
    // form exists. The manager is made over the form afterwards and does nothing until TakeOver.
    explicit ControlHandlersTest(const std::string& library = RecordingLibraryPath()) : library_(library)
    {
        manager_ = new TThemeManager(sample_.Form.get());
    }
    // Callbacks such as OnControlMessage must be set before this call, as the enter-and-leave test
    // does.
    void TakeOver() { manager_->Loaded(); }
    /// The drawing calls made while the control painted (alone, so that others do not mix in).
    std::vector<recording::Call> CallsWhilePainting(QWidget* control)
    {
        // Painting the whole form first flushes pending paints. Clearing the record afterwards
        // leaves only the calls made by grabbing this one control.
        Picture(sample_.Form.get());
        Recording().Calls.clear();
        control->grab();
        return Recording().Calls;
    }
    // Keeps the calls to one function, in the order they were made.
    static std::vector<recording::Call> Of(const std::vector<recording::Call>& calls,
                                           const std::string& function)
    {
        std::vector<recording::Call> found;
        for (const recording::Call& call : calls) {
            if (call.Function == function) found.push_back(call);
        }
        return found;
    }

    ScopedThemeLibrary library_;
    SampleForm sample_;
    TThemeManager* manager_;
};

TEST_F(ControlHandlersTest, AGroupBoxFrameStartsHalfWayDownItsCaptionWhichSitsEightPixelsIn)
{
    TakeOver();
    sample_.Box->resize(200, 100);
    const QFontMetrics metrics(sample_.Box->font());
    const QString caption = sample_.Box->title();
    const auto calls = CallsWhilePainting(sample_.Box);
    const auto frames = Of(calls, "DrawThemeBackground");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Class, u"button");
    EXPECT_EQ(frames[0].Part, 4);
    EXPECT_EQ(frames[0].State, 1);
    // The frame's top is half the caption height. With a font 16 pixels high, the frame is {0, 8,
    // 200, 100}, and the caption spans x 8 to 8 plus its advance, from y 0 to 16.
    EXPECT_EQ(frames[0].Rect, (RECT{0, metrics.height() / 2, 200, 100}));
    const auto texts = Of(calls, "DrawThemeText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, caption.toStdU16String());
    EXPECT_EQ(texts[0].Rect, (RECT{8, 0, 8 + metrics.horizontalAdvance(caption), metrics.height()}));

    sample_.Box->setLayoutDirection(Qt::RightToLeft);
    const int right = Of(CallsWhilePainting(sample_.Box), "DrawThemeText").at(0).Rect.right;
    // Right to left, the caption ends 8 pixels before the right edge, at 192.
    EXPECT_EQ(right, 200 - 8);

    sample_.Box->setTitle(QString());
    sample_.Box->setEnabled(false);
    const auto empty = CallsWhilePainting(sample_.Box);
    EXPECT_TRUE(Of(empty, "DrawThemeText").empty());
    // Without a caption, the frame starts at the top. Disabled, it uses state 2.
    EXPECT_EQ(Of(empty, "DrawThemeBackground").at(0).Rect, (RECT{0, 0, 200, 100}));
    EXPECT_EQ(Of(empty, "DrawThemeBackground").at(0).State, 2);
}

TEST_F(ControlHandlersTest, APanelOfItsOwnColourIsNotStyledAndOnlyABorderedOneGetsAnEdge)
{
    TakeOver();
    // BorderStyle 1 yields one sunken rebar part 3 edge over the whole panel, drawn after the
    // parent's background.
    sample_.Panel->setProperty("BorderStyle", 1);
    const auto bordered = CallsWhilePainting(sample_.Panel);
    ASSERT_EQ(Of(bordered, "DrawThemeEdge").size(), 1u);
    const recording::Call edge = Of(bordered, "DrawThemeEdge")[0];
    EXPECT_EQ(edge.Class, u"rebar");
    EXPECT_EQ(edge.Part, 3);
    EXPECT_EQ(edge.Edge, uxtheme::EDGE_SUNKEN);
    EXPECT_EQ(edge.Flags, uxtheme::BF_RECT);
    EXPECT_EQ(edge.Rect, (RECT{0, 0, sample_.Panel->width(), sample_.Panel->height()}));
    EXPECT_FALSE(Of(bordered, "DrawThemeParentBackground").empty()) << "it stands on its parent's background";

    sample_.Panel->setProperty("BorderStyle", 0);
    EXPECT_TRUE(Of(CallsWhilePainting(sample_.Panel), "DrawThemeEdge").empty());

    QPalette own = sample_.Panel->palette();
    own.setColor(QPalette::Window, Qt::yellow);
    sample_.Panel->setPalette(own);
    // A panel that fills its own colour gets no edge, and no parent background is drawn for the
    // panel itself.
    sample_.Panel->setAutoFillBackground(true);
    sample_.Panel->setProperty("BorderStyle", 1);
    const auto unstyled = CallsWhilePainting(sample_.Panel);
    EXPECT_TRUE(Of(unstyled, "DrawThemeEdge").empty());
    for (const recording::Call& call : Of(unstyled, "DrawThemeParentBackground"))
        EXPECT_NE(call.Window, sample_.Panel);
}

TEST_F(ControlHandlersTest, AStatusBarStandsOnItsClassBackgroundAndRedrawsWhenResized)
{
    TakeOver();
    const auto calls = Of(CallsWhilePainting(sample_.Status), "DrawThemeBackground");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].Class, u"status");
    EXPECT_EQ(calls[0].Part, 0);
    EXPECT_EQ(calls[0].State, 2);
    EXPECT_EQ(calls[0].Rect, (RECT{0, 0, sample_.Status->width(), sample_.Status->height()}));
    // WM_NCCALCSIZE with a wParam of 0 answers 0. With 1, it asks for horizontal and vertical
    // redraw, so a resize repaints the whole bar.
    EXPECT_EQ(SendControlMessage(sample_.Status, WM_NCCALCSIZE, 0), 0);
    EXPECT_EQ(SendControlMessage(sample_.Status, WM_NCCALCSIZE, 1), WVR_HREDRAW | WVR_VREDRAW);
}

TEST_F(ControlHandlersTest, ATrackBarAsksForItsItemsAndDrawsOnlyBehindTicsAndChannel)
{
    TakeOver();
    QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    uxtheme::DeviceContext dc{&painter, sample_.Track};
    // Builds a custom-draw notification on the track bar's context with the channel rectangle, and
    // sends it as CN_NOTIFY with preset as the starting result. It returns the result the handler
    // leaves.
    const auto notify = [&](int code, unsigned stage, std::uintptr_t item, LRESULT preset) {
        NMCUSTOMDRAW draw;
        draw.code = code;
        draw.dwDrawStage = stage;
        draw.dwItemSpec = item;
        draw.hdc = &dc;
        draw.rc = RECT{0, 10, 200, 14};
        TMessage message;
        message.Msg = CN_NOTIFY;
        message.LParam = reinterpret_cast<LPARAM>(&draw);
        message.Result = preset;
        return SendControlMessage(sample_.Track, message);
    };
    Recording().Calls.clear();
    // The pre-paint stage asks for per-item notifications, and the thumb item is left to the
    // control without any theme call.
    EXPECT_EQ(notify(NM_CUSTOMDRAW, CDDS_PREPAINT, 0, 0), CDRF_NOTIFYITEMDRAW);
    EXPECT_EQ(notify(NM_CUSTOMDRAW, CDDS_ITEMPREPAINT, TBCD_THUMB, 0), CDRF_DODEFAULT);
    EXPECT_TRUE(Recording().Calls.empty()) << "the thumb is the control's own";
    // Code -2 is not NM_CUSTOMDRAW, so the preset 77 comes back unchanged.
    EXPECT_EQ(notify(-2, CDDS_PREPAINT, 0, 77), 77) << "another notification is swallowed untouched";
    // The tics and the channel each produce one parent-background call, even with preset 5, and
    // both answer CDRF_DODEFAULT.
    EXPECT_EQ(notify(NM_CUSTOMDRAW, CDDS_ITEMPREPAINT, TBCD_TICS, 5), CDRF_DODEFAULT);
    EXPECT_EQ(notify(NM_CUSTOMDRAW, CDDS_ITEMPREPAINT, TBCD_CHANNEL, 5), CDRF_DODEFAULT);
    const auto behind = Recording().CallsOf("DrawThemeParentBackground");
    ASSERT_EQ(behind.size(), 2u);
    // The first call, for the tics, covers the whole control.
    EXPECT_EQ(behind[0].Rect, (RECT{0, 0, sample_.Track->width(), sample_.Track->height()}));
    EXPECT_FALSE(behind[1].HasClip) << "the channel is drawn clipped, for the whole window";
}

TEST_F(ControlHandlersTest, TabSheetsShowTheTabBodyOnlyWithTheAlternateDrawing)
{
    TakeOver();
    const auto plain = CallsWhilePainting(sample_.Sheet);
    ASSERT_FALSE(Of(plain, "DrawThemeParentBackground").empty());
    EXPECT_EQ(Of(plain, "DrawThemeParentBackground")[0].Window, sample_.Sheet);
    // The option adds tab part 10, state 1 as the sheet's body, in addition to plain sheets
    // standing on their parent.
    manager_->SetOptions(manager_->Options() | toAlternateTabSheetDraw);
    const auto body = Of(CallsWhilePainting(sample_.Sheet), "DrawThemeBackground");
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body[0].Class, u"tab");
    EXPECT_EQ(body[0].Part, 10);
    EXPECT_EQ(body[0].State, 1);
}

TEST_F(ControlHandlersTest, TabArrowsAndAltShowTheFormsKeyboardCues)
{
    TakeOver();
    sample_.Form->show();
    QWidget* form = sample_.Form.get();
    for (QWidget* control : std::vector<QWidget*>{sample_.Button, sample_.Box, sample_.Edit}) {
        // Each round hides both cues first. An arrow key then clears only the hidden focus, and
        // Alt clears the hidden accelerators as well.
        SendControlMessage(form, WM_CHANGEUISTATE, MAKELONG(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL));
        ASSERT_EQ(UiStateOf(form), UISF_HIDEFOCUS | UISF_HIDEACCEL);
        QTest::keyPress(control, Qt::Key_Left);
        EXPECT_EQ(UiStateOf(form), UISF_HIDEACCEL) << control->metaObject()->className();
        QTest::keyPress(control, Qt::Key_Alt, Qt::AltModifier);
        EXPECT_EQ(UiStateOf(form), 0u) << control->metaObject()->className();
    }
    SendControlMessage(form, WM_CHANGEUISTATE, MAKELONG(UIS_SET, UISF_HIDEFOCUS));
    QTest::keyPress(sample_.Edit, Qt::Key_X);
    // Any other key, here X, leaves the cue state as it was.
    EXPECT_EQ(UiStateOf(form), UISF_HIDEFOCUS) << "other keys leave the cues alone";
}

TEST_F(ControlHandlersTest, ListViewColumnsWithoutAnImageLoseTheImageFlagOnly)
{
    TakeOver();
    LVCOLUMN column;
    // With no image (iImage -1), only LVCF_IMAGE is cleared, so the other bit 0x1 survives. With
    // image 3, the mask is left whole.
    column.mask = LVCF_IMAGE | 0x1;
    column.iImage = -1;
    SendControlMessage(sample_.List, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(column.mask, 0x1u);
    column.mask = LVCF_IMAGE;
    column.iImage = 3;
    SendControlMessage(sample_.List, LVM_SETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(column.mask, LVCF_IMAGE);
}

TEST_F(ControlHandlersTest, EditFramesGoOverSunkenEdgesOnly)
{
    TakeOver();
    // The grid gets one edit frame over its whole area, while the tab control gets none.
    const auto grid = Of(CallsWhilePainting(sample_.Grid), "DrawThemeBackground");
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0].Class, u"edit");
    EXPECT_EQ(grid[0].Part, 1);
    EXPECT_EQ(grid[0].State, 1);
    EXPECT_EQ(grid[0].Rect, (RECT{0, 0, sample_.Grid->width(), sample_.Grid->height()}));
    EXPECT_TRUE(Of(CallsWhilePainting(sample_.Tabs), "DrawThemeBackground").empty());

    // The frame goes over the one the control drew: a focused edit box gets the focused frame, so
    // that its focus cue stays.
    sample_.Form->show();
    sample_.Form->activateWindow();
    sample_.Edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return sample_.Edit->hasFocus(); }));
    const auto focused = Of(CallsWhilePainting(sample_.Edit), "DrawThemeBackground");
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused[0].Class, u"edit");
    EXPECT_EQ(focused[0].Part, 1);
    // The focused edit box is framed in state 5, and once focus moves to the button it returns to
    // state 1.
    EXPECT_EQ(focused[0].State, 5);
    sample_.Button->setFocus();
    EXPECT_EQ(Of(CallsWhilePainting(sample_.Edit), "DrawThemeBackground").at(0).State, 1);
}

TEST_F(ControlHandlersTest, EnterAndLeaveReachTheButtonsAfterTheirHandler)
{
    struct CountingButton : QPushButton {
        using QPushButton::QPushButton;
        void enterEvent(QEnterEvent* event) override
        {
            ++Enters;
            QPushButton::enterEvent(event);
        }
        void leaveEvent(QEvent* event) override
        {
            ++Leaves;
            QPushButton::leaveEvent(event);
        }
        int Enters = 0;
        int Leaves = 0;
    };
    auto* button = new CountingButton(QStringLiteral("Start"), sample_.Box);
    auto* check = new QCheckBox(QStringLiteral("Use filter"), sample_.Box);
    std::vector<unsigned> seen;
    // Records the enter and leave messages the manager passes on for the check box. It is set
    // before TakeOver so that the handlers see it.
    manager_->OnControlMessage = [&](TThemeManager*, QWidget* control, TMessage& message, bool&) {
        if (control == check && (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE))
            seen.push_back(message.Msg);
    };
    TakeOver();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    // Each control gets one enter and one leave, sent directly.
    for (QWidget* control : {static_cast<QWidget*>(button), static_cast<QWidget*>(check)}) {
        QApplication::sendEvent(control, &enter);
        QApplication::sendEvent(control, &leave);
    }
    // The button's own handlers each run exactly once, so the manager passes each event on once,
    // after its handler.
    EXPECT_EQ(button->Enters, 1);
    EXPECT_EQ(button->Leaves, 1);
    EXPECT_EQ(seen, (std::vector<unsigned>{CM_MOUSEENTER, CM_MOUSELEAVE}));
}

class ControlHandlersWithTheStyles : public ControlHandlersTest {
protected:
    // The same fixture, over the real visual-styles library instead of the recording one.
    ControlHandlersWithTheStyles() : ControlHandlersTest(RealLibraryPath()) {}
};

TEST_F(ControlHandlersWithTheStyles, AGridsScrollBarCornerIsFilledWithTheButtonFace)
{
    TakeOver();
    QPalette corner = sample_.Grid->palette();
    corner.setColor(QPalette::Window, Qt::green);
    sample_.Grid->setPalette(corner);
    const QImage picture = Picture(sample_.Grid);
    // The point lies 2 pixels of frame plus 4 more in from the bottom-right, inside the scroll-bar
    // corner. It must show the button face, not the green window colour.
    const QPoint inCorner(sample_.Grid->width() - 2 - 4, sample_.Grid->height() - 2 - 4);
    EXPECT_EQ(QColor(picture.pixel(inCorner)).rgb(), uxtheme::GetSysColor(uxtheme::COLOR_BTNFACE).rgb());
}

TEST_F(ControlHandlersWithTheStyles, EachAncestorOfANestedControlIsPaintedOncePerPaint)
{
    // Six levels of plain containers, each standing on the one around it, a check box inside.
    std::vector<QWidget*> levels{sample_.Frame};
    // Adds five nested widgets, each 110 by 36 at (2, 2) in the one before, so with the frame
    // there are six levels.
    for (int level = 1; level < 6; ++level) {
        auto* inner = new QWidget(levels.back());
        inner->setGeometry(2, 2, 110, 36);
        levels.push_back(inner);
    }
    auto* check = new QCheckBox(QStringLiteral("include subfolders"), levels.back());
    check->setGeometry(2, 2, 100, 20);
    TakeOver();
    // The form goes first in the list, and the counter is made after TakeOver, so only the paints
    // caused by the grab are counted.
    levels.insert(levels.begin(), sample_.Form.get());
    PaintCounter counter(levels);
    check->grab();
    // Every ancestor, the form included, must be painted exactly once while the check box draws
    // its parents' background.
    for (std::size_t level = 0; level < levels.size(); ++level)
        EXPECT_EQ(counter.Paints[level], 1) << "level " << level;
}

}  // namespace
