// The entry points of the visual-styles library, called directly.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include "platform/uxtheme/ThemeEntries.h"
#include "tests/platform/uxtheme/Surface.h"

using namespace uxtheme;

namespace {

// Puts the fusion style and the theme properties in place before each test. It closes the handles
// opened through Open, and it restores fusion so that a test that switched to "windows" leaves
// nothing behind.
class ThemeEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setStyle(QStringLiteral("fusion"));
        // KeepsTheProcessesThemeProperties shows that 0xFF reads back as 7, so each test starts
        // with every kept flag set.
        SetThemeAppProperties(7);
    }
    void TearDown() override
    {
        // Handles taken straight from OpenThemeData are not in opened_, so a test may close those
        // itself without a second close here.
        for (HTHEME theme : opened_) CloseThemeData(theme);
        QApplication::setStyle(QStringLiteral("fusion"));
    }
    HTHEME Open(const char16_t* classes)
    {
        HTHEME theme = OpenThemeData(nullptr, classes);
        // A null handle is not recorded, so TearDown never passes null to CloseThemeData.
        if (theme) opened_.push_back(theme);
        return theme;
    }

private:
    std::vector<HTHEME> opened_;
};

// One case of the parameterized drawing test: a class list, a part and a state number, and whether
// drawing must touch at least one pixel.
struct PartCase {
    const char16_t* Class;
    int Part;
    int State;
    bool CoversPixels;
};

// Lets gtest print a failing case as text, for example "button 1 5", instead of raw bytes.
void PrintTo(const PartCase& c, std::ostream* out)
{
    *out << QString::fromUtf16(c.Class).toStdString() << " " << c.Part << " " << c.State;
}

class DrawsPart : public ThemeEntriesTest, public ::testing::WithParamInterface<PartCase> {};

TEST_P(DrawsPart, WithTheApplicationsStyle)
{
    const PartCase& part = GetParam();
    HTHEME theme = Open(part.Class);
    ASSERT_NE(theme, nullptr);
    Surface surface;
    const RECT rect{0, 0, 80, 40};
    // An 80 by 40 rectangle with a null clip, so the whole rectangle may be drawn.
    EXPECT_EQ(DrawThemeBackground(theme, &surface.DC, part.Part, part.State, &rect, nullptr), S_OK);
    // Passes when the covered count is positive exactly when CoversPixels is true. Toolbar part 1,
    // state 1 is the only case expected to leave the surface blank.
    EXPECT_EQ(Covered(surface.Done()) > 0, part.CoversPixels);
}

// Names each instance from its class, part and state, for example "button_4_2". No two rows share
// all three, so the names stay unique.
INSTANTIATE_TEST_SUITE_P(Parts, DrawsPart,
                         ::testing::Values(PartCase{u"button", 1, 1, true}, PartCase{u"button", 1, 5, true},
                                           PartCase{u"button", 2, 5, true}, PartCase{u"button", 3, 9, true},
                                           PartCase{u"button", 4, 2, true}, PartCase{u"button", 5, 1, true},
                                           PartCase{u"edit", 1, 1, true}, PartCase{u"status", 0, 2, true},
                                           PartCase{u"tab", 1, 3, true}, PartCase{u"tab", 9, 1, true},
                                           PartCase{u"tab", 10, 1, true}, PartCase{u"toolbar", 1, 2, true},
                                           PartCase{u"toolbar", 1, 1, false},
                                           PartCase{u"trackbar", 1, 1, true},
                                           PartCase{u"trackbar", 3, 1, true}, PartCase{u"rebar", 3, 1, true},
                                           PartCase{u"window", 0, 1, true}),
                         [](const ::testing::TestParamInfo<PartCase>& info) {
                             const PartCase& part = info.param;
                             return QString::fromUtf16(part.Class).toStdString() + "_" +
                                    std::to_string(part.Part) + "_" + std::to_string(part.State);
                         });

TEST_F(ThemeEntriesTest, OpensTheClassesItKnowsAndClosesEachHandleOnce)
{
    // Class names match regardless of case. In a semicolon-separated list, a known entry further
    // on, even with a leading space, is enough to open a handle.
    EXPECT_NE(Open(u"BUTTON"), nullptr);
    EXPECT_NE(Open(u"nosuch; Status"), nullptr);
    EXPECT_EQ(Open(u"nosuch"), nullptr);
    EXPECT_EQ(OpenThemeData(nullptr, nullptr), nullptr);

    HTHEME theme = OpenThemeData(nullptr, u"tab");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(CloseThemeData(theme), S_OK);
    // After the first close, a second close of the same handle reports E_HANDLE, and so does a
    // null handle.
    EXPECT_EQ(CloseThemeData(theme), E_HANDLE);
    EXPECT_EQ(CloseThemeData(nullptr), E_HANDLE);
    Surface surface;
    const RECT rect{0, 0, 10, 10};
    // A closed handle draws nothing and fails with E_HANDLE.
    EXPECT_EQ(DrawThemeBackground(theme, &surface.DC, 1, 1, &rect, nullptr), E_HANDLE);
    EXPECT_EQ(Covered(surface.Done()), 0);
}

TEST_F(ThemeEntriesTest, TheClassicStyleMeansNoVisualStyles)
{
    EXPECT_EQ(IsThemeActive(), 1);
    EXPECT_EQ(IsAppThemed(), 1);
    // Switching to the "windows" style turns both queries to 0 and makes known classes fail to
    // open.
    QApplication::setStyle(QStringLiteral("windows"));
    EXPECT_EQ(IsThemeActive(), 0);
    EXPECT_EQ(IsAppThemed(), 0);
    EXPECT_EQ(Open(u"button"), nullptr);
}

TEST_F(ThemeEntriesTest, RefusesWhatItCannotDraw)
{
    HTHEME button = Open(u"button");
    HTHEME clock = Open(u"clock");
    Surface surface;
    const RECT rect{0, 0, 20, 20};
    // These calls are refused with E_INVALIDARG: button part 6, a null device context, a null
    // rectangle, and clock part 1. Clock part 0 is accepted.
    EXPECT_EQ(DrawThemeBackground(button, &surface.DC, 6, 1, &rect, nullptr), E_INVALIDARG);
    EXPECT_EQ(DrawThemeBackground(button, nullptr, 1, 1, &rect, nullptr), E_INVALIDARG);
    EXPECT_EQ(DrawThemeBackground(button, &surface.DC, 1, 1, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(DrawThemeBackground(clock, &surface.DC, 1, 1, &rect, nullptr), E_INVALIDARG);
    EXPECT_EQ(DrawThemeBackground(clock, &surface.DC, 0, 1, &rect, nullptr), S_OK);
    // A state the part does not have is drawn as its first state.
    EXPECT_EQ(DrawThemeBackground(button, &surface.DC, 1, 99, &rect, nullptr), S_OK);
    // A default-constructed QPainter is not active on any device, so a context holding it is
    // refused.
    DeviceContext idle;
    QPainter inactive;
    idle.Painter = &inactive;
    EXPECT_EQ(DrawThemeBackground(button, &idle, 1, 1, &rect, nullptr), E_INVALIDARG);
    // A null text pointer is refused even when a length of -1 is given.
    EXPECT_EQ(DrawThemeText(button, &surface.DC, 1, 1, nullptr, -1, 0, 0, &rect), E_INVALIDARG);
}

TEST_F(ThemeEntriesTest, DrawsOnlyInsideTheClipRectangle)
{
    HTHEME theme = Open(u"button");
    Surface surface;
    const RECT rect{0, 0, 80, 40};
    const RECT clip{0, 0, 40, 40};
    // The clip keeps only the left half (x 0 to 40), so the right 40 columns must stay blank.
    DrawThemeBackground(theme, &surface.DC, 1, 1, &rect, &clip);
    const QImage& image = surface.Done();
    EXPECT_GT(Covered(image, QRect(0, 0, 40, 40)), 0);
    EXPECT_EQ(Covered(image, QRect(40, 0, 40, 40)), 0);
}

TEST_F(ThemeEntriesTest, AGroupBoxFrameStartsAtTheTopOfItsRectangle)
{
    HTHEME theme = Open(u"button");
    Surface surface(QSize(80, 60));
    // The rectangle starts at y 10, so the first 10 rows stay empty and the frame shows in rows 10
    // and 11.
    const RECT rect{0, 10, 80, 60};
    DrawThemeBackground(theme, &surface.DC, 4, 1, &rect, nullptr);
    const QImage& image = surface.Done();
    EXPECT_EQ(Covered(image, QRect(0, 0, 80, 10)), 0);
    EXPECT_GT(Covered(image, QRect(0, 10, 80, 2)), 0);
    // The group-box frame reports itself partly transparent, so what lies behind it has to be
    // painted first.
    EXPECT_EQ(IsThemeBackgroundPartiallyTransparent(theme, 4, 1), 1);
}

TEST_F(ThemeEntriesTest, TheTabBodyIsOpaque)
{
    EXPECT_EQ(IsThemeBackgroundPartiallyTransparent(Open(u"tab"), 10, 1), 0);
    // A null handle answers 0, the same as an opaque part.
    EXPECT_EQ(IsThemeBackgroundPartiallyTransparent(nullptr, 10, 1), 0);
}

TEST_F(ThemeEntriesTest, WritesTextInTheColourOfThePartsState)
{
    HTHEME theme = Open(u"button");
    const RECT rect{0, 0, 80, 40};
    Surface normal;
    Surface disabled;
    // A length of -1 draws the whole string. Below, a length of 3 on "WWWxyz" draws only "WWW", so
    // both surfaces cover the same pixel count. State 4 takes the disabled ButtonText colour,
    // which is checked to differ, so the images differ.
    EXPECT_EQ(DrawThemeText(theme, &normal.DC, 1, 1, u"WWW", -1, 0, 0, &rect), S_OK);
    EXPECT_EQ(DrawThemeText(theme, &disabled.DC, 1, 4, u"WWWxyz", 3, 0, 0, &rect), S_OK);
    const QImage& a = normal.Done();
    const QImage& b = disabled.Done();
    ASSERT_GT(Covered(a), 0);
    EXPECT_EQ(Covered(a), Covered(b)) << "the length limits the text";
    EXPECT_NE(QApplication::palette().color(QPalette::ButtonText),
              QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_NE(a, b);
}

TEST_F(ThemeEntriesTest, ContentLiesInsideTheBounds)
{
    const RECT bounds{10, 10, 90, 40};
    RECT content{};
    // No device context is needed to ask for the content rectangle.
    ASSERT_EQ(GetThemeBackgroundContentRect(Open(u"button"), nullptr, 1, 1, &bounds, &content), S_OK);
    EXPECT_GE(content.left, bounds.left);
    EXPECT_GE(content.top, bounds.top);
    EXPECT_LE(content.right, bounds.right);
    EXPECT_LE(content.bottom, bounds.bottom);
    // The content must be strictly narrower than the bounds, so the part has some margin.
    EXPECT_LT(content.right - content.left, bounds.right - bounds.left);
}

TEST_F(ThemeEntriesTest, DrawsASunkenEdgeAndReportsWhatIsInside)
{
    HTHEME theme = Open(u"rebar");
    Surface surface(QSize(20, 20));
    const RECT rect{0, 0, 20, 20};
    RECT content{};
    // A sunken edge takes 2 pixels on each side, and BF_ADJUST writes the remaining area: 20 by 20
    // becomes {2, 2, 18, 18}. The outer left pixel is Dark and the outer right pixel is Light, and
    // the inside stays blank.
    EXPECT_EQ(DrawThemeEdge(theme, &surface.DC, 3, 1, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST, &content),
              S_OK);
    const QImage& image = surface.Done();
    EXPECT_EQ(content, (RECT{2, 2, 18, 18}));
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(QColor(image.pixel(0, 5)).rgb(), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(QColor(image.pixel(19, 5)).rgb(), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(Covered(image, QRect(2, 2, 16, 16)), 0);

    Surface left(QSize(20, 20));
    // With BF_LEFT alone, only the first two columns may be touched.
    DrawThemeEdge(theme, &left.DC, 3, 1, &rect, EDGE_SUNKEN, BF_LEFT, nullptr);
    EXPECT_EQ(Covered(left.Done(), QRect(2, 0, 18, 20)), 0);
}

TEST_F(ThemeEntriesTest, KeepsTheProcessesThemeProperties)
{
    SetThemeAppProperties(STAP_ALLOW_CONTROLS);
    EXPECT_EQ(GetThemeAppProperties(), STAP_ALLOW_CONTROLS);
    // Bits beyond the three kept ones are dropped, so 0xFF reads back as 7.
    SetThemeAppProperties(0xFF);
    EXPECT_EQ(GetThemeAppProperties(), 7u);
}

TEST_F(ThemeEntriesTest, AStyleChangeIsSentAsAThemeChange)
{
    struct Counter : QObject {
        int Seen = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for each ThemeChangedEvent and 0 for any other event, and
            // returning false lets every event go on.
            Seen += event->type() == ThemeChangedEvent;
            return false;
        }
    };
    Counter application;
    Counter window;
    QWidget topLevel;
    qApp->installEventFilter(&application);
    topLevel.installEventFilter(&window);
    ASSERT_EQ(IsThemeActive(), 1);
    QApplication::setStyle(QStringLiteral("windows"));
    // qWaitFor keeps running the event loop until the application-wide filter and the top-level
    // widget's filter have both seen a theme change, or until it times out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return application.Seen > 0 && window.Seen > 0; }));
    EXPECT_EQ(IsThemeActive(), 0);
    // The filter on qApp must go before application is destroyed. The widget filter needs no
    // removal, because topLevel is destroyed first.
    qApp->removeEventFilter(&application);
}

TEST_F(ThemeEntriesTest, PaintsWhatLiesBehindAWindow)
{
    // The red parent is 60 by 40, and the child sits at (10, 10) with a size of 30 by 20.
    QWidget parent;
    parent.resize(60, 40);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    parent.setPalette(red);
    parent.setAutoFillBackground(true);
    auto* child = new QWidget(&parent);
    child->setGeometry(10, 10, 30, 20);

    Surface whole(QSize(30, 20));
    // A null rectangle paints the whole child. Its centre (15, 10) shows the parent's red.
    EXPECT_EQ(DrawThemeParentBackground(child, &whole.DC, nullptr), S_OK);
    EXPECT_EQ(QColor(whole.Done().pixel(15, 10)).rgb(), QColor(Qt::red).rgb());

    Surface part(QSize(30, 20));
    const RECT area{0, 0, 10, 20};
    // Only the child's left 10 columns are painted, and the rest stays blank.
    DrawThemeParentBackground(child, &part.DC, &area);
    EXPECT_EQ(Covered(part.Done(), QRect(10, 0, 20, 20)), 0);

    // A picture beneath the window shows through it; one above it does not.
    auto* picture = new QWidget(&parent);
    QPalette blue;
    blue.setColor(QPalette::Window, Qt::blue);
    picture->setPalette(blue);
    picture->setAutoFillBackground(true);
    picture->setGeometry(0, 0, 25, 40);
    // picture covers parent x 0 to 25 beneath the child, so child x 5 (parent x 15) shows blue.
    // above is a later sibling over parent x 35 to 60, so child x 27 (parent x 37) still shows
    // red.
    picture->stackUnder(child);
    auto* above = new QWidget(&parent);
    above->setPalette(blue);
    above->setAutoFillBackground(true);
    above->setGeometry(35, 0, 25, 40);
    // A sibling beneath that does not fill its background lets what lies under it show.
    auto* glass = new QWidget(&parent);
    QPalette green;
    green.setColor(QPalette::Window, Qt::green);
    glass->setPalette(green);
    glass->setGeometry(0, 0, 60, 40);
    // glass covers the whole parent just beneath the child but does not fill its background. Its
    // green never appears, and the blue under it does.
    glass->stackUnder(child);
    Surface over(QSize(30, 20));
    EXPECT_EQ(DrawThemeParentBackground(child, &over.DC, nullptr), S_OK);
    const QImage seen = over.Done();
    EXPECT_EQ(QColor(seen.pixel(5, 10)).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(QColor(seen.pixel(27, 10)).rgb(), QColor(Qt::red).rgb());

    Surface none;
    // A window with no parent has nothing behind it to paint, so it gets E_FAIL, while a null
    // window gets E_INVALIDARG.
    EXPECT_EQ(DrawThemeParentBackground(&parent, &none.DC, nullptr), E_FAIL);
    EXPECT_EQ(DrawThemeParentBackground(nullptr, &none.DC, nullptr), E_INVALIDARG);
    EXPECT_EQ(EnableThemeDialogTexture(nullptr, ETDT_ENABLETAB), E_INVALIDARG);
}

}  // namespace
