/*
 * Sorts Qt widgets into control kinds, mostly by qobject_cast on their class and in a few cases by
 * exact runtime type, window flags or current state, and reads panel and glyph settings from a
 * widget's frame, icon and dynamic properties, with clamped defaults. Two private dynamic
 * properties carry state between calls: MarkAsForm makes a widget pass IsForm and so stops
 * FormOf's walk up the parents, and MarkWindowGone makes HasWindowNow false until the mark is
 * cleared. ControlsOf gives the placed children of a container, leaving out tab-widget internals,
 * scroll-area plumbing, the parts of composite widgets and Qt's own helper widgets.
 */
#include "themes/ControlClasses.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <typeinfo>

#include "platform/uxtheme/Gdi.h"

namespace themes {

namespace {

// Names of the dynamic properties behind MarkAsForm and MarkWindowGone.
constexpr const char* kFormMark = "_trovanta_form";
constexpr const char* kWindowGone = "_trovanta_window_gone";

// Uses qobject_cast, so every subclass also matches its base class, and a null widget gives null.
template <class T>
const T* As(const QWidget* widget)
{
    return qobject_cast<const T*>(widget);
}

// Composite widgets whose children are their own parts, not controls placed on them.
bool HoldsOnlyItsOwnParts(const QWidget* widget)
{
    // QScrollArea is excluded because its content widget is a real control, which ControlsOf
    // returns; other scroll areas, such as item views, hold only their viewport and scroll bars.
    return (As<QAbstractScrollArea>(widget) && !As<QScrollArea>(widget)) || As<QComboBox>(widget) ||
           As<QAbstractSpinBox>(widget) || As<QTabBar>(widget) || As<QCalendarWidget>(widget);
}

bool IsPartOfItsParent(const QWidget* widget)
{
    return IsInternalWidget(widget) || As<QSizeGrip>(widget) || As<QSplitterHandle>(widget) ||
           As<QFocusFrame>(widget) || As<QRubberBand>(widget);
}

// A missing property gives `fallback`; a present one is clamped to 0..2, so 5 becomes 2 and -1
// becomes 0.
BevelKind BevelProperty(const QWidget* widget, const char* name, BevelKind fallback)
{
    const QVariant value = widget->property(name);
    return value.isValid() ? static_cast<BevelKind>(qBound(0, value.toInt(), 2)) : fallback;
}

// Not clamped; a value that does not convert gives 0, not the fallback.
int IntProperty(const QWidget* widget, const char* name, int fallback)
{
    const QVariant value = widget->property(name);
    return value.isValid() ? value.toInt() : fallback;
}

}  // namespace

// Qt gives its own helper children the "qt_" prefix, as with a scroll area's viewport.
bool IsInternalWidget(const QWidget* widget)
{
    return widget->objectName().startsWith(QLatin1String("qt_"));
}

bool IsButtonControl(const QWidget* widget)
{
    return As<QAbstractButton>(widget) && !As<QToolButton>(widget);
}

bool IsBitBtn(const QWidget* widget)
{
    const auto* button = As<QPushButton>(widget);
    return button && (button->property("Glyph").isValid() || !button->icon().isNull());
}

// A tool button counts only when its parent is not a toolbar; a parentless one counts, since the
// cast of null gives null.
bool IsSpeedButton(const QWidget* widget)
{
    return As<QToolButton>(widget) && !As<QToolBar>(widget->parentWidget());
}

bool IsGroupBox(const QWidget* widget)
{
    const auto* box = As<QGroupBox>(widget);
    return box && !box->isCheckable();
}

// A page's parent is the tab widget's inner QStackedWidget and its grandparent is the tab widget;
// indexOf confirms it is one of the pages.
bool IsTabSheet(const QWidget* widget)
{
    const QWidget* stack = widget->parentWidget();
    const auto* tabs = stack ? As<QTabWidget>(stack->parentWidget()) : nullptr;
    return tabs && As<QStackedWidget>(stack) && tabs->indexOf(const_cast<QWidget*>(widget)) >= 0;
}

bool IsPanel(const QWidget* widget)
{
    // The exact class: a subclass paints itself, whether or not it declares its own meta-object.
    const auto* frame = As<QFrame>(widget);
    // Forms and frames drawn as HLine or VLine are not panels.
    return frame && typeid(*frame) == typeid(QFrame) && frame->frameShape() != QFrame::HLine &&
           frame->frameShape() != QFrame::VLine && !IsForm(widget);
}

bool IsFrame(const QWidget* widget)
{
    // Only a plain QWidget passes; any subclass, window or Qt helper widget fails.
    return typeid(*widget) == typeid(QWidget) && !IsForm(widget) && !widget->isWindow() &&
           !IsInternalWidget(widget);
}

bool IsListView(const QWidget* widget)
{
    // QListWidget is left out here; IsCheckListBox judges those.
    return As<QTreeView>(widget) || (As<QListView>(widget) && !As<QListWidget>(widget));
}

bool IsTrackBar(const QWidget* widget)
{
    return As<QSlider>(widget) != nullptr;
}

bool IsCheckListBox(const QWidget* widget)
{
    const auto* list = As<QListWidget>(widget);
    // Only the first item is tested, and an empty list never counts.
    return list && list->count() > 0 && (list->item(0)->flags() & Qt::ItemIsUserCheckable);
}

bool IsStatusBar(const QWidget* widget)
{
    return As<QStatusBar>(widget) != nullptr;
}

bool IsAnimate(const QWidget* widget)
{
    const auto* label = As<QLabel>(widget);
    return label && label->movie();
}

bool IsForm(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    // A top-level widget of type Window or Dialog counts, as does any widget marked by MarkAsForm;
    // tool windows and popups fail unless marked.
    return (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) ||
           widget->property(kFormMark).toBool();
}

bool IsWinControl(const QWidget* widget)
{
    // Every widget except Qt's helper widgets counts.
    return !IsInternalWidget(widget);
}

bool IsScrollingWinControl(const QWidget* widget)
{
    return As<QScrollArea>(widget) != nullptr;
}

bool IsGrid(const QWidget* widget)
{
    return As<QTableView>(widget) != nullptr;
}

bool IsStaticText(const QWidget* widget)
{
    return As<QLabel>(widget) != nullptr;
}

bool IsLabel(const QWidget* widget)
{
    // Same test as IsStaticText, so any QLabel passes both.
    return As<QLabel>(widget) != nullptr;
}

bool IsToolBar(const QWidget* widget)
{
    return As<QToolBar>(widget) != nullptr;
}

bool IsCoolBar(const QWidget*)
{
    // Always false: no widget is treated as this kind.
    return false;
}

void MarkAsForm(QWidget* widget)
{
    widget->setProperty(kFormMark, true);
}

QWidget* FormOf(QWidget* control)
{
    // The walk starts at the control itself, so a form returns itself; the result is nullptr when
    // no ancestor is a form.
    for (QWidget* widget = control; widget; widget = widget->parentWidget()) {
        if (IsForm(widget)) return widget;
    }
    return nullptr;
}

std::vector<QWidget*> ControlsOf(const QWidget* parent)
{
    std::vector<QWidget*> controls;
    // A tab widget yields its pages in tab order, in place of its tab bar and page stack.
    if (const auto* tabs = As<QTabWidget>(parent)) {
        for (int i = 0; i < tabs->count(); ++i) controls.push_back(tabs->widget(i));
        return controls;
    }
    if (const auto* area = As<QScrollArea>(parent)) {
        // A scroll area yields only its content widget, and nothing if none is set.
        if (area->widget()) controls.push_back(area->widget());
        return controls;
    }
    if (HoldsOnlyItsOwnParts(parent)) return controls;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Child windows and helper parts are skipped; the order follows children().
        if (widget && !widget->isWindow() && !IsPartOfItsParent(widget)) controls.push_back(widget);
    }
    return controls;
}

bool HasClientEdge(const QWidget* control)
{
    // For line edits only the frame flag matters; other frames need a sunken shadow, a positive
    // width and a panel shape.
    if (const auto* edit = As<QLineEdit>(control)) return edit->hasFrame();
    const auto* frame = As<QFrame>(control);
    if (!frame || frame->frameShadow() != QFrame::Sunken || frame->frameWidth() <= 0) return false;
    const QFrame::Shape shape = frame->frameShape();
    return shape == QFrame::Panel || shape == QFrame::StyledPanel || shape == QFrame::WinPanel;
}

bool HasWindowNow(const QWidget* control)
{
    // Requires a created native window that MarkWindowGone has not marked as gone.
    return control->testAttribute(Qt::WA_WState_Created) && !control->property(kWindowGone).toBool();
}

bool WindowIsGone(const QWidget* control)
{
    return control->property(kWindowGone).toBool();
}

void MarkWindowGone(QWidget* control, bool gone)
{
    // Clearing stores an invalid QVariant, which removes the dynamic property rather than storing
    // false.
    control->setProperty(kWindowGone, gone ? QVariant(true) : QVariant());
}

QColor ControlColor(const QWidget* control)
{
    return control->palette().color(control->backgroundRole());
}

bool ParentColor(const QWidget* control)
{
    // A widget that does not fill its own background shows its parent's colour.
    return !control->autoFillBackground();
}

QColor ParentBrushColor(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    // Gives an invalid QColor for a widget without a parent.
    return parent ? parent->palette().color(parent->backgroundRole()) : QColor();
}

bool DoubleBuffered(const QWidget* control)
{
    return control->property("DoubleBuffered").toBool();
}

int BorderWidth(const QWidget* control)
{
    return qMax(0, IntProperty(control, "BorderWidth", 0));
}

bool UseRightToLeftAlignment(const QWidget* control)
{
    return control->layoutDirection() == Qt::RightToLeft;
}

unsigned DrawTextBiDiModeFlags(const QWidget* control, unsigned flags)
{
    // Left-to-right widgets get their flags back untouched; DT_RTLREADING is added in every
    // right-to-left case.
    if (!UseRightToLeftAlignment(control)) return flags;
    // Centred text stays centred; left and right change places.
    if ((flags & uxtheme::DT_RIGHT) == uxtheme::DT_RIGHT)
        flags &= ~uxtheme::DT_RIGHT;
    else if ((flags & uxtheme::DT_CENTER) != uxtheme::DT_CENTER)
        flags |= uxtheme::DT_RIGHT;
    return flags | uxtheme::DT_RTLREADING;
}

PanelProperties ReadPanel(const QWidget* panel)
{
    PanelProperties properties;
    BevelKind outer = BevelKind::None;
    int lineWidth = 1;
    if (const auto* frame = As<QFrame>(panel)) {
        // The frame sets the default outer bevel: a raised shadow gives Raised, a sunken one
        // Lowered, and a plain shadow or no frame gives None; a BevelOuter property overrides it.
        if (frame->frameShape() != QFrame::NoFrame && frame->frameShadow() != QFrame::Plain)
            outer = frame->frameShadow() == QFrame::Raised ? BevelKind::Raised : BevelKind::Lowered;
        lineWidth = qMax(1, frame->lineWidth());
    }
    properties.BevelOuter = BevelProperty(panel, "BevelOuter", outer);
    properties.BevelInner = BevelProperty(panel, "BevelInner", BevelKind::None);
    // The width defaults to the frame's line width and is never below 1.
    properties.BevelWidth = qMax(1, IntProperty(panel, "BevelWidth", lineWidth));
    properties.BorderWidth = BorderWidth(panel);
    properties.SingleBorder = IntProperty(panel, "BorderStyle", 0) != 0;
    properties.Caption = panel->property("Caption").toString();
    // A missing Alignment gives 2; other values are clamped to 0..2.
    properties.Alignment = qBound(0, IntProperty(panel, "Alignment", 2), 2);
    return properties;
}

GlyphProperties ReadGlyph(const QWidget* button)
{
    GlyphProperties properties;
    const QVariant glyph = button->property("Glyph");
    const auto* abstractButton = As<QAbstractButton>(button);
    // A Glyph property wins over the button's icon; the icon is rendered at the button's icon
    // size.
    if (glyph.isValid())
        properties.Glyph = glyph.value<QPixmap>();
    else if (abstractButton && !abstractButton->icon().isNull())
        properties.Glyph = abstractButton->icon().pixmap(abstractButton->iconSize());
    // NumGlyphs is clamped to 1..4 and Layout to 0..3; Margin and Spacing are not clamped.
    properties.NumGlyphs = qBound(1, IntProperty(button, "NumGlyphs", 1), 4);
    properties.Layout = qBound(0, IntProperty(button, "Layout", 0), 3);
    properties.Margin = IntProperty(button, "Margin", -1);
    properties.Spacing = IntProperty(button, "Spacing", 4);
    if (abstractButton) properties.Caption = abstractButton->text();
    return properties;
}

bool IsFlat(const QWidget* button)
{
    const auto* toolButton = As<QToolButton>(button);
    // Only auto-raise tool buttons are flat.
    return toolButton && toolButton->autoRaise();
}

bool IsDown(const QWidget* button)
{
    const auto* abstractButton = As<QAbstractButton>(button);
    return abstractButton && abstractButton->isDown();
}

bool IsExclusive(const QWidget* button)
{
    const auto* abstractButton = As<QAbstractButton>(button);
    // True only for a checkable button that is currently checked.
    return abstractButton && abstractButton->isCheckable() && abstractButton->isChecked();
}

bool IsDefaultButton(const QWidget* button)
{
    const auto* pushButton = As<QPushButton>(button);
    return pushButton && pushButton->isDefault();
}

}  // namespace themes
