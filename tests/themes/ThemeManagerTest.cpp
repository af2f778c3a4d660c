// The theme manager: which controls it takes over and gives back, the main manager, forms made
// later, recreated list views, options, and following theme changes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

#include "tests/themes/support/SampleForm.h"
#include "tests/themes/support/ThemeTestSupport.h"
#include "themes/ApplicationWindow.h"
#include "themes/ControlWindowProc.h"
#include "themes/ThemeMgr.h"
#include "themes/ThemeSrv.h"

using namespace themes;
using namespace themes_test;

namespace {

// Every list kind that ListsOf checks and that the options test counts. If a kind is left out
// here, membership in that list goes unseen, and an Only(...) comparison could pass even though
// the control sits in a second list.
constexpr ControlKind kAllKinds[] = {
    ControlKind::ListView,     ControlKind::TabSheet, ControlKind::GroupBox, ControlKind::ButtonControl,
    ControlKind::SpeedButton,  ControlKind::TrackBar, ControlKind::Animate,  ControlKind::StatusBar,
    ControlKind::CheckListBox, ControlKind::Form,     ControlKind::Frame,    ControlKind::Panel,
    ControlKind::WinControl};

/// The lists a control is in.
std::vector<ControlKind> ListsOf(TThemeManager& manager, QWidget* control)
{
    // The kinds are collected in kAllKinds order. Comparing the result with Only(kind) therefore
    // asserts that the control is in exactly that list and in no other.
    std::vector<ControlKind> kinds;
    for (const ControlKind kind : kAllKinds) {
        if (manager.List(kind).Contains(control)) kinds.push_back(kind);
    }
    return kinds;
}

// A one-element vector, so EXPECT_EQ against ListsOf fails both when the control is in the wrong
// list and when it is also in another one.
std::vector<ControlKind> Only(ControlKind kind)
{
    return {kind};
}

/// Counts the messages of one number that the manager's handlers see.
struct MessageCounter {
    // This replaces any OnControlMessage handler already set, and a handler assigned later
    // replaces this one. The lambda captures this, so the counter must stay alive for as long as
    // the manager can still dispatch messages.
    explicit MessageCounter(TThemeManager& manager)
    {
        manager.OnControlMessage = [this](TThemeManager*, QWidget* control, TMessage& message, bool&) {
            // Every message is recorded, and handled is never set, so each message still goes on
            // to its normal handling.
            Seen.emplace_back(control, message.Msg);
        };
    }
    int Count(QWidget* control, unsigned msg) const
    {
        // Only exact (control, message number) pairs are counted. For example, two WM_THEMECHANGED
        // messages sent to one button give 2, while the same message sent to another control adds
        // nothing.
        return static_cast<int>(std::count(Seen.begin(), Seen.end(), std::make_pair(control, msg)));
    }
    std::vector<std::pair<QWidget*, unsigned>> Seen;
};

class ThemeManagerTest : public ::testing::Test {
protected:
    // The library path defaults to the recording library; the derived fixtures pass a missing or a
    // real one instead. The ScopedThemeLibrary lives as long as the test.
    explicit ThemeManagerTest(const std::string& library = RecordingLibraryPath()) : library_(library) {}

    // The manager is not told Loaded here, so each test can set options and handlers before the
    // controls are walked. The first manager attached becomes the main manager.
    TThemeManager* Attach(QWidget* form)
    {
        auto* manager = new TThemeManager(form);
        manager->setObjectName(QStringLiteral("ThemeManager"));
        return manager;
    }

    ScopedThemeLibrary library_;
};

TEST_F(ThemeManagerTest, TakesTheControlsOfAFormOverClassByClass)
{
    SampleForm sample;
    // A widget class that paints itself and declares no meta-object of its own.
    struct SelfDrawn : QWidget {
        using QWidget::QWidget;
        // It overrides paintEvent but has no Q_OBJECT, so its meta-object is QWidget's own.
        void paintEvent(QPaintEvent*) override {}
    };
    auto* drawn = new SelfDrawn(sample.Form.get());
    TThemeManager* manager = Attach(sample.Form.get());
    EXPECT_EQ(TThemeManager::MainManager(), manager);
    // Loaded starts the walk over the form's controls; before this call no lists are filled.
    manager->Loaded();

    // Each control must be in exactly one list: the check box and bit button count as buttons,
    // while the line edit and tab widget fall back to WinControl.
    EXPECT_EQ(ListsOf(*manager, sample.Form.get()), Only(ControlKind::Form));
    EXPECT_EQ(ListsOf(*manager, sample.Box), Only(ControlKind::GroupBox));
    EXPECT_EQ(ListsOf(*manager, sample.Button), Only(ControlKind::ButtonControl));
    EXPECT_EQ(ListsOf(*manager, sample.Check), Only(ControlKind::ButtonControl));
    EXPECT_EQ(ListsOf(*manager, sample.BitButton), Only(ControlKind::ButtonControl));
    EXPECT_EQ(ListsOf(*manager, sample.Speed), Only(ControlKind::SpeedButton));
    EXPECT_EQ(ListsOf(*manager, sample.Panel), Only(ControlKind::Panel));
    EXPECT_EQ(ListsOf(*manager, sample.Edit), Only(ControlKind::WinControl));
    EXPECT_EQ(ListsOf(*manager, sample.Frame), Only(ControlKind::Frame));
    EXPECT_EQ(ListsOf(*manager, sample.Tabs), Only(ControlKind::WinControl));
    EXPECT_EQ(ListsOf(*manager, sample.Sheet), Only(ControlKind::TabSheet));
    EXPECT_EQ(ListsOf(*manager, sample.List), Only(ControlKind::ListView));
    EXPECT_EQ(ListsOf(*manager, sample.Track), Only(ControlKind::TrackBar));
    EXPECT_EQ(ListsOf(*manager, sample.CheckList), Only(ControlKind::CheckListBox));
    EXPECT_EQ(ListsOf(*manager, sample.Status), Only(ControlKind::StatusBar));
    // Animations are not taken over by default, and not as any other control either.
    EXPECT_TRUE(ListsOf(*manager, sample.Animation).empty());
    // A widget class of its own paints itself, also without a meta-object of its own: it is
    // taken over as any other control, not as a plain container whose painting is the manager's.
    EXPECT_EQ(ListsOf(*manager, drawn), Only(ControlKind::WinControl));
    // Qt's own parts of its composite widgets are no controls of the form.
    EXPECT_TRUE(ListsOf(*manager, sample.Tabs->tabBar()).empty());
    // Viewports and tab bars are created by Qt inside composite widgets and must be skipped.
    EXPECT_TRUE(ListsOf(*manager, sample.List->viewport()).empty());
}

TEST_F(ThemeManagerTest, AListBoxThatGetsOrLosesItsCheckBoxesChangesListsAndIsInOneOnly)
{
    SampleForm sample;
    auto* listBox = new QListWidget(sample.Form.get());
    listBox->ensurePolished();  // as a shown window's controls are
    TThemeManager* manager = Attach(sample.Form.get());
    manager->Loaded();
    // With no checkable rows yet, the list box is classified as a plain windowed control.
    EXPECT_EQ(ListsOf(*manager, listBox), Only(ControlKind::WinControl)) << "no check boxes yet";

    auto* row = new QListWidgetItem(QStringLiteral("Export e-mails"), listBox);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Checked);
    // Reparenting takes the list box over again. Because it now has a checkable row, it lands in
    // the CheckListBox list and leaves WinControl.
    listBox->setParent(sample.Frame);  // taken over again where it lands
    EXPECT_EQ(ListsOf(*manager, listBox), Only(ControlKind::CheckListBox));
    // Re-examining with true keeps the control in one list and adds no duplicate.
    manager->UpdateControlSubclass(listBox, true);
    EXPECT_EQ(ListsOf(*manager, listBox), Only(ControlKind::CheckListBox));

    // Clearing removes the only checkable row, so the update moves the list box back to
    // WinControl.
    listBox->clear();
    manager->UpdateControlSubclass(listBox, true);
    EXPECT_EQ(ListsOf(*manager, listBox), Only(ControlKind::WinControl));
    row = new QListWidgetItem(QStringLiteral("Save attachments"), listBox);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    // With false the control is only given back and not taken over again, even though it has a
    // checkable row once more.
    manager->UpdateControlSubclass(listBox, false);
    EXPECT_TRUE(ListsOf(*manager, listBox).empty()) << "given back by the list it was in";
}

TEST_F(ThemeManagerTest, AControlThatChangesListsKeepsItsChildrenTakenOver)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    manager->Loaded();
    ASSERT_EQ(ListsOf(*manager, sample.Panel), Only(ControlKind::Panel));
    ASSERT_EQ(ListsOf(*manager, sample.Edit), Only(ControlKind::WinControl));
    // Changing the frame shape makes the control no longer qualify as a panel. After the update it
    // is reclassified as WinControl, and its child edit stays in its list.
    sample.Panel->setFrameShape(QFrame::HLine);  // a line is no panel
    manager->UpdateControlSubclass(sample.Panel, true);
    EXPECT_EQ(ListsOf(*manager, sample.Panel), Only(ControlKind::WinControl));
    EXPECT_EQ(ListsOf(*manager, sample.Edit), Only(ControlKind::WinControl));
}

TEST_F(ThemeManagerTest, TheOptionsChooseTheClassesTakenOver)
{
    SampleForm sample;
    auto* inside = new QLineEdit(sample.Box);
    TThemeManager* manager = Attach(sample.Form.get());
    // Group boxes and buttons are switched off and animations switched on, while all other default
    // options are kept.
    manager->SetOptions((DefaultThemeOptions & ~TThemeOptions(toSubclassGroupBox | toSubclassButtons)) |
                        toSubclassAnimate);
    manager->Loaded();
    // A class whose option is off is left alone, not taken as a windowed control instead.
    EXPECT_TRUE(ListsOf(*manager, sample.Box).empty());
    EXPECT_TRUE(ListsOf(*manager, sample.Button).empty());
    // The switched-off group box is not entered into any list, but the walk still descends into
    // its children.
    EXPECT_EQ(ListsOf(*manager, inside), Only(ControlKind::WinControl))
        << "the box's controls are still walked";
    EXPECT_EQ(ListsOf(*manager, sample.Animation), Only(ControlKind::Animate));
    EXPECT_EQ(ListsOf(*manager, sample.Panel), Only(ControlKind::Panel));

    // Counts are taken per kind, then the lookup option is toggled and all forms are walked again.
    // Equal counts show both that the option has no effect here and that a second walk adds no
    // duplicates.
    std::vector<int> counts;
    for (const ControlKind kind : kAllKinds) counts.push_back(manager->List(kind).Count());
    manager->SetOptions(manager->Options() ^ toSubclassDBLookup);
    manager->SubclassAllForms();
    std::vector<int> again;
    for (const ControlKind kind : kAllKinds) again.push_back(manager->List(kind).Count());
    EXPECT_EQ(again, counts) << "the lookup option changes nothing";
}

// A button that answers the refusal message itself. Every other event goes to QPushButton as
// usual.
class RefusingButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != MessageEventType(CM_REFUSETHEMING)) return QPushButton::event(event);
        auto* message = static_cast<MessageEvent*>(event);
        // A result of 1 together with Answered makes the manager leave this control out, as the
        // refused-control test checks.
        message->Message.Result = 1;
        message->Answered = true;
        return true;
    }
};

TEST_F(ThemeManagerTest, ARefusedControlIsLeftAloneButItsChildrenAreStillTakenOver)
{
    SampleForm sample;
    auto* refusing = new RefusingButton(QStringLiteral("Help"), sample.Form.get());
    TThemeManager* manager = Attach(sample.Form.get());
    // This vetoes only the panel. The edit inside it must still be taken over, which shows that a
    // refusal does not stop the walk from descending.
    manager->OnAllowSubclassing = [&sample](TThemeManager*, QWidget* control, bool& allow) {
        if (control == sample.Panel) allow = false;
    };
    manager->Loaded();
    EXPECT_TRUE(ListsOf(*manager, sample.Panel).empty());
    EXPECT_EQ(ListsOf(*manager, sample.Edit), Only(ControlKind::WinControl));
    EXPECT_TRUE(ListsOf(*manager, refusing).empty());
}

TEST_F(ThemeManagerTest, GivingControlsBackRestoresExactlyWhatTheyHad)
{
    SampleForm sample;
    // The check list's own delegate is kept so it can be compared after the manager gives it back.
    QAbstractItemDelegate* ownDelegate = sample.CheckList->itemDelegate();
    TThemeManager* manager = Attach(sample.Form.get());
    MessageCounter counter(*manager);
    manager->Loaded();
    // Taking the check list over replaced its delegate.
    EXPECT_NE(sample.CheckList->itemDelegate(), ownDelegate);

    // A windowed control goes back with its windowed descendants.
    manager->List(ControlKind::Panel).RemoveControl(sample.Panel);
    // Removing the panel also gives back the edit, its windowed descendant.
    EXPECT_TRUE(ListsOf(*manager, sample.Edit).empty());
    // Once a control is given back, its messages no longer reach the handler (count 0), while the
    // button that is still taken over is seen once.
    SendControlMessage(sample.Edit, WM_THEMECHANGED);
    EXPECT_EQ(counter.Count(sample.Edit, WM_THEMECHANGED), 0);
    SendControlMessage(sample.Button, WM_THEMECHANGED);
    EXPECT_EQ(counter.Count(sample.Button, WM_THEMECHANGED), 1);

    // Deleting the manager gives every control back, which restores the original delegate. It also
    // leaves no main manager, because no other manager exists.
    delete manager;
    EXPECT_EQ(sample.CheckList->itemDelegate(), ownDelegate);
    EXPECT_EQ(TThemeManager::MainManager(), nullptr);
}

TEST_F(ThemeManagerTest, AddingTwiceOrAControlOfAnotherClassIsRefused)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    TWindowProcList& buttons = manager->List(ControlKind::ButtonControl);
    // AddControl returns the new index, 0 here. A second add of the same button returns -1, and so
    // does a group box offered to the button list. The count stays at 1.
    EXPECT_EQ(buttons.AddControl(sample.Button), 0);
    EXPECT_EQ(buttons.AddControl(sample.Button), -1);
    EXPECT_EQ(buttons.AddControl(sample.Box), -1);
    EXPECT_EQ(buttons.Count(), 1);
}

TEST_F(ThemeManagerTest, ListsFindTheirControlsAfterSortingAgain)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    MessageCounter counter(*manager);
    // The buttons are sorted by address, so low < middle < high holds whatever order the allocator
    // chose.
    std::vector<QWidget*> buttons{new QPushButton(sample.Form.get()), new QPushButton(sample.Form.get()),
                                  new QPushButton(sample.Form.get())};
    std::sort(buttons.begin(), buttons.end(), std::less<QWidget*>());
    QWidget* low = buttons[0];
    QWidget* middle = buttons[1];
    QWidget* high = buttons[2];
    TWindowProcList& list = manager->List(ControlKind::ButtonControl);
    // High is added first, and looking it up fills the cached last hit.
    list.AddControl(high);
    EXPECT_TRUE(list.Contains(high));  // the last hit is cached
    // Adding low sorts the list so that high moves to the second slot. The lookup for middle must
    // not be answered from the stale cached slot.
    list.AddControl(low);
    EXPECT_FALSE(list.Contains(middle));  // sorts: high moves behind low
    // After high is removed it is neither found nor sent to the handler; low keeps working, and
    // its message is counted once.
    list.RemoveControl(high);
    EXPECT_FALSE(list.Contains(high));
    EXPECT_TRUE(list.Contains(low));
    SendControlMessage(low, WM_THEMECHANGED);
    SendControlMessage(high, WM_THEMECHANGED);
    EXPECT_EQ(counter.Count(low, WM_THEMECHANGED), 1);
    EXPECT_EQ(counter.Count(high, WM_THEMECHANGED), 0);
}

TEST_F(ThemeManagerTest, ASecondManagerSharesTheOptionsAndTakesOverWhenTheFirstGoes)
{
    SampleForm first;
    SampleForm second;
    // The first form's manager is main. The second is attached afterwards, stays inactive, and
    // reports the same options as the main one.
    TThemeManager* main = Attach(first.Form.get());
    main->Loaded();
    TThemeManager* other = Attach(second.Form.get());
    other->Loaded();
    EXPECT_TRUE(other->Inactive());
    EXPECT_EQ(other->Options(), main->Options());

    const TThemeOptions options = DefaultThemeOptions | toAlternateTabSheetDraw;
    // Setting options through the inactive manager changes the main manager's options, while the
    // inactive one still reports the defaults.
    other->SetOptions(options);
    EXPECT_EQ(main->Options(), options);
    EXPECT_EQ(other->Options(), DefaultThemeOptions);

    // Only the main manager takes controls over; the second form waits for the hand-over.
    EXPECT_TRUE(ListsOf(*main, second.Button).empty());
    EXPECT_TRUE(ListsOf(*other, second.Button).empty());
    // Deleting the main manager promotes the other one. It becomes active and takes over its own
    // form's controls, but not those of the first form.
    delete main;
    EXPECT_EQ(TThemeManager::MainManager(), other);
    EXPECT_FALSE(other->Inactive());
    EXPECT_EQ(ListsOf(*other, second.Button), Only(ControlKind::ButtonControl));
    EXPECT_TRUE(ListsOf(*other, first.Button).empty()) << "the first form went with its manager";
}

TEST_F(ThemeManagerTest, AFormMadeLaterIsTakenOverAtTheApplicationWindowsNextMessage)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    manager->Loaded();
    // The form is shown before the dialog exists, so the dialog is a form made after Loaded.
    sample.Form->show();
    auto* dialog = new QDialog(sample.Form.get());
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    dialog->show();
    // Showing the dialog only queues it as pending, and its button is not yet taken over.
    EXPECT_EQ(manager->PendingForms(), std::vector<QWidget*>{dialog});
    EXPECT_TRUE(ListsOf(*manager, ok).empty());
    // qWaitFor runs the event loop until the application window's next message lets the manager
    // take the dialog over, or until its default timeout ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->List(ControlKind::Form).Contains(dialog); }));
    EXPECT_EQ(ListsOf(*manager, ok), Only(ControlKind::ButtonControl));
    EXPECT_TRUE(manager->PendingForms().empty());
}

TEST_F(ThemeManagerTest, AListViewWithAWindowIsRecreatedOnceAndItsImagelessColumnsLoseTheirImage)
{
    SampleForm sample;
    // Column 0 gets image -1 and column 1 gets image 2, so the test can check which columns keep
    // their image after recreation.
    sample.List->headerItem()->setData(0, Qt::DecorationRole, -1);
    sample.List->headerItem()->setData(1, Qt::DecorationRole, 2);
    // The form is shown before attaching, so the list view already has a window when it is taken
    // over and must be recreated.
    sample.Form->show();
    TThemeManager* manager = Attach(sample.Form.get());
    MessageCounter counter(*manager);
    manager->Loaded();
    // The test waits until the handler has seen three column insertions for the list view, which
    // marks the recreation as done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Count(sample.List, LVM_INSERTCOLUMNA) == 3; }));
    // A single WM_DESTROY means the list view was recreated only once. It still has one list entry
    // and is no longer flagged as being recreated.
    EXPECT_EQ(counter.Count(sample.List, WM_DESTROY), 1);
    EXPECT_EQ(manager->List(ControlKind::ListView).Count(), 1);
    EXPECT_FALSE(manager->IsBeingRecreated(sample.List));
    QAbstractItemModel* model = sample.List->model();
    // The column with -1 loses its decoration, while the column with 2 keeps it.
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DecorationRole), QVariant(2));

    // Setting -1 later arrives as one column update and also clears the image. No second
    // WM_DESTROY follows, so the list view is not recreated again.
    sample.List->headerItem()->setData(1, Qt::DecorationRole, -1);
    EXPECT_EQ(counter.Count(sample.List, LVM_SETCOLUMNA), 1);
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
    EXPECT_EQ(counter.Count(sample.List, WM_DESTROY), 1) << "taken over once";
}

TEST_F(ThemeManagerTest, SettingTheOptionsTellsTheSystemAndFollowsOnlyAfterLoading)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    int themeChanges = 0;
    manager->OnThemeChange = [&themeChanges](TThemeManager*) { ++themeChanges; };
    GlobalThemeServices();
    recording::State& state = Recording();

    // Setting the current options again makes no system call.
    manager->SetOptions(DefaultThemeOptions);
    EXPECT_TRUE(state.CallsOf("SetThemeAppProperties").empty()) << "the same options change nothing";
    // A real change is passed to SetThemeAppProperties at once, even before Loaded. OnThemeChange
    // stays silent until loading is done.
    manager->SetOptions(DefaultThemeOptions & ~TThemeOptions(toAllowWebContent));
    ASSERT_EQ(state.CallsOf("SetThemeAppProperties").size(), 1u);
    EXPECT_EQ(state.CallsOf("SetThemeAppProperties").back().Flags, 3u);
    EXPECT_EQ(themeChanges, 0) << "while loading the options are only stored";

    // After Loaded, the same kind of change both calls the system and fires OnThemeChange.
    manager->Loaded();
    manager->SetOptions(DefaultThemeOptions);
    EXPECT_EQ(state.CallsOf("SetThemeAppProperties").back().Flags, 7u);
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(manager->Options(), DefaultThemeOptions);

    // The system's properties come back into the options at a theme change.
    state.AppProperties = uxtheme::STAP_ALLOW_CONTROLS;
    SendApplicationMessage(WM_THEMECHANGED);
    EXPECT_EQ(themeChanges, 2);
    EXPECT_EQ(manager->Options() & (toAllowNonClientArea | toAllowControls | toAllowWebContent),
              TThemeOptions(toAllowControls));
}

TEST_F(ThemeManagerTest, AHandledMessageGoesNoFurtherAndAFailingHandlerEndsNothing)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    // The box's paint is marked handled. The button's handler throws instead.
    manager->OnControlMessage = [&sample](TThemeManager*, QWidget* control, TMessage& message,
                                          bool& handled) {
        if (control == sample.Box && message.Msg == WM_PAINT) handled = true;
        if (control == sample.Button && message.Msg == WM_PAINT) throw std::runtime_error("handler failed");
    };
    manager->Loaded();
    // Painting the form must not run the manager's drawing for the box whose paint was marked
    // handled; the loop checks the recorded background draws for it.
    Picture(sample.Form.get());
    for (const recording::Call& call : Recording().CallsOf("DrawThemeBackground"))
        EXPECT_FALSE(call.Class == u"button" && call.Part == 4) << "the group box was not painted";
    // The throwing handler did not cause the button to be given back.
    EXPECT_TRUE(manager->List(ControlKind::ButtonControl).Contains(sample.Button));
}

TEST_F(ThemeManagerTest, AFailingThemeChangeEventEndsAtTheApplicationWindow)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    // The handler throws on every theme change.
    manager->OnThemeChange = [](TThemeManager*) { throw std::runtime_error("event failed"); };
    manager->Loaded();
    // The exception is caught at the application window, so none escapes and the form's controls
    // stay taken over.
    EXPECT_NO_THROW(SendApplicationMessage(WM_THEMECHANGED));
    EXPECT_EQ(ListsOf(*manager, sample.Box), Only(ControlKind::GroupBox));
}

class ThemeManagerWithoutLibrary : public ThemeManagerTest {
protected:
    // The theme library cannot be found by this fixture's path.
    ThemeManagerWithoutLibrary() : ThemeManagerTest(MissingLibraryPath()) {}
};

TEST_F(ThemeManagerWithoutLibrary, TakesOnlyListViewsOver)
{
    SampleForm sample;
    TThemeManager* manager = Attach(sample.Form.get());
    manager->Loaded();
    // Without the library only the list view is taken over. Buttons and boxes are left alone.
    EXPECT_EQ(ListsOf(*manager, sample.List), Only(ControlKind::ListView));
    EXPECT_TRUE(ListsOf(*manager, sample.Button).empty());
    EXPECT_TRUE(ListsOf(*manager, sample.Box).empty());
    // Painting must still run without the library; an exception here would fail the test.
    Picture(sample.Form.get());
}

class ThemeManagerFollowingTheStyle : public ThemeManagerTest {
protected:
    // Uses the real library, so pictures show the actual styles.
    ThemeManagerFollowingTheStyle() : ThemeManagerTest(RealLibraryPath()) { PaintOnceBeforeComparing(); }
};

TEST_F(ThemeManagerFollowingTheStyle, PaintsWithTheStylesAndFollowsTheirSwitchingOffAndOn)
{
    SampleForm plain;
    SampleForm themed;
    TThemeManager* manager = Attach(themed.Form.get());
    int themeChanges = 0;
    manager->OnThemeChange = [&themeChanges](TThemeManager*) { ++themeChanges; };
    manager->Loaded();
    const QImage styledPicture = Picture(themed.Form.get());
    // The themed form must look different from the untouched plain one.
    EXPECT_GT(DifferingPixels(styledPicture, Picture(plain.Form.get())), 0);

    // Switching to the windows style turns visual styles off. After the theme change the themed
    // form must match the plain one pixel for pixel.
    QApplication::setStyle(QStringLiteral("windows"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return themeChanges == 1; }));
    EXPECT_FALSE(StylesEnabled());
    EXPECT_EQ(DifferingPixels(Picture(themed.Form.get()), Picture(plain.Form.get())), 0)
        << "without visual styles Qt paints every control";

    // Switching back to fusion turns the styles on again, and the themed form must look exactly as
    // it did before the first switch.
    QApplication::setStyle(QStringLiteral("fusion"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return themeChanges == 2; }));
    EXPECT_TRUE(StylesEnabled());
    EXPECT_EQ(DifferingPixels(Picture(themed.Form.get()), styledPicture), 0);
}

}  // namespace
