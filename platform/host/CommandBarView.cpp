/*
 * Draws the command bars as Qt toolbars and turns each widget's signal into the control's event.
 * Render throws away all toolbars and builds them again from the visible bars, so no widget
 * outlives a redraw. Changes reported by the bars' host set a pending flag and queue one Render,
 * so a burst of changes in one turn gives a single redraw. Clicks go through ExecuteLater, which
 * queues the control's Execute, counts running handlers for HandlerRunning and emits
 * HandlerReturned afterwards.
 */
#include "platform/host/CommandBarView.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "platform/office/CommandBarsImpl.h"

namespace host {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QIcon IconOf(const office::Picture& face)
{
    // An empty face gives a null icon, and ButtonStyle then falls back to text for an automatic
    // style.
    if (face.Empty()) return {};
    QImage image(face.Width, face.Height, QImage::Format_ARGB32);
    // Pixels is row-major with Width entries per row: in a 4-wide face, pixel x=1, y=2 is entry
    // 2*4+1 = 9. It must hold at least Width*Height entries.
    for (int y = 0; y < face.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < face.Width; ++x)
            line[x] = face.Pixels[static_cast<std::size_t>(y * face.Width + x)];
    }
    return QIcon(QPixmap::fromImage(image));
}

Qt::ToolButtonStyle ButtonStyle(int style, bool hasFace)
{
    switch (style) {
        case office::msoButtonIcon:
            return Qt::ToolButtonIconOnly;
        case office::msoButtonCaption:
            return Qt::ToolButtonTextOnly;
        case office::msoButtonIconAndCaption:
            return Qt::ToolButtonTextBesideIcon;
        default:
            // The automatic style and any unknown style show the icon only when there is one.
            return hasFace ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly;
    }
}

Qt::ToolBarArea AreaOf(int position)
{
    switch (position) {
        case office::msoBarLeft:
            return Qt::LeftToolBarArea;
        case office::msoBarRight:
            return Qt::RightToolBarArea;
        case office::msoBarBottom:
            return Qt::BottomToolBarArea;
        default:
            // Any other position, as well as an unknown one, lands in the top area.
            return Qt::TopToolBarArea;
    }
}

}  // namespace

CommandBarView::CommandBarView(QMainWindow& window, ComPtr<office::_CommandBars> bars)
    : QObject(&window), window_(window), bars_(std::move(bars))
{
    // When the bars do not offer ICommandBarsHost, no listener is set, and the toolbars change
    // only when Render is called.
    if (const auto host = bars_.As<office::ICommandBarsHost>())
        host->SetChangeListener([this] { ScheduleRender(); });
}

CommandBarView::~CommandBarView()
{
    // The listener captures this, so it is removed before the object goes away.
    if (const auto host = bars_.As<office::ICommandBarsHost>()) host->SetChangeListener(nullptr);
}

void CommandBarView::ScheduleRender()
{
    // Many changes in one turn of the loop queue only one Render.
    if (renderPending_) return;
    renderPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            Render();
            Q_EMIT BarsChanged();
        },
        Qt::QueuedConnection);
}

void CommandBarView::Render()
{
    // The flag is cleared first, so a change made while drawing queues another Render.
    renderPending_ = false;
    RemoveToolBars();
    try {
        // The collections are 1-based, so i runs from 1 through Count inclusive.
        for (int i = 1, n = bars_->Count(); i <= n; ++i) {
            const auto bar = bars_->Item(i);
            const int position = bar->Position();
            // Popups and the menu bar are never drawn as toolbars.
            if (bar->Visible() && position != office::msoBarPopup && position != office::msoBarMenuBar)
                AddToolBar(*bar);
        }
    } catch (const std::exception& e) {
        qWarning("The toolbars cannot be shown: %s", e.what());
    }
}

void CommandBarView::RemoveToolBars()
{
    for (QToolBar* toolbar : toolbars_) {
        window_.removeToolBar(toolbar);
        toolbar->setParent(nullptr);  // gone from the window at once, deleted once idle
        toolbar->deleteLater();
    }
    toolbars_.clear();
}

void CommandBarView::AddToolBar(office::CommandBar& bar)
{
    // The user sees NameLocal, while the object name takes Name.
    auto* toolbar = new QToolBar(Text(bar.NameLocal()), &window_);
    toolbar->setObjectName(Text(bar.Name()));
    window_.addToolBar(AreaOf(bar.Position()), toolbar);
    toolbars_.push_back(toolbar);
    const auto controls = bar.Controls();
    for (int i = 1, n = controls->Count(); i <= n; ++i) {
        const auto control = controls->Item(i);
        if (control->Visible()) AddControl(*toolbar, control);
    }
}

void CommandBarView::AddControl(QToolBar& toolbar, const ComPtr<office::CommandBarControl>& control)
{
    // Edit, dropdown and combo-box controls become text widgets, popups become menu buttons and
    // every other type becomes a button.
    switch (control->Type()) {
        case office::msoControlEdit:
        case office::msoControlDropdown:
        case office::msoControlComboBox:
            AddTextControl(toolbar, control);
            break;
        case office::msoControlPopup:
            AddPopup(toolbar, control);
            break;
        default:
            AddButton(toolbar, control);
            break;
    }
}

void CommandBarView::AddButton(QToolBar& toolbar, const ComPtr<office::CommandBarControl>& control)
{
    auto* action = new QAction(Text(control->Caption()), &toolbar);
    action->setObjectName(Text(control->Tag()));
    action->setToolTip(Text(control->TooltipText()));
    action->setEnabled(control->Enabled());
    // A control that is not a CommandBarButton has no face and keeps the automatic style.
    int style = office::msoButtonAutomatic;
    if (const auto button = control.As<office::CommandBarButton>()) {
        action->setIcon(IconOf(button->Face()));
        style = button->Style();
    }
    // The lambda holds its own ComPtr by value, so the control stays reachable for as long as the
    // action exists.
    connect(action, &QAction::triggered, this, [this, control] { ExecuteLater(control); });
    auto* widget = new QToolButton(&toolbar);
    widget->setDefaultAction(action);
    // The style is chosen after setIcon, so it knows whether a face was loaded.
    widget->setToolButtonStyle(ButtonStyle(style, !action->icon().isNull()));
    toolbar.addWidget(widget);
}

void CommandBarView::AddTextControl(QToolBar& toolbar, const ComPtr<office::CommandBarControl>& control)
{
    const auto combo = control.As<office::CommandBarComboBox>();
    // A text-type control that is not a CommandBarComboBox is left out of the toolbar.
    if (!combo) return;
    if (control->Type() == office::msoControlEdit) {
        auto* edit = new QLineEdit(Text(combo->Text()), &toolbar);
        edit->setObjectName(Text(control->Tag()));
        edit->setToolTip(Text(control->TooltipText()));
        // editingFinished fires on Return or when focus leaves. The text is written to the control
        // before its event runs.
        connect(edit, &QLineEdit::editingFinished, this, [this, combo, edit] {
            combo->SetText(edit->text().toStdString());
            ExecuteLater(combo);
        });
        toolbar.addWidget(edit);
        return;
    }
    auto* box = new QComboBox(&toolbar);
    box->setObjectName(Text(control->Tag()));
    // A dropdown is a fixed list and a combo box also takes typed text.
    box->setEditable(control->Type() == office::msoControlComboBox);
    for (int i = 1, n = combo->ListCount(); i <= n; ++i) box->addItem(Text(combo->List(i)));
    box->setCurrentText(Text(combo->Text()));
    // textActivated fires only on a user's choice, not on setCurrentText, so filling the box fires
    // no event.
    connect(box, &QComboBox::textActivated, this, [this, combo](const QString& text) {
        combo->SetText(text.toStdString());
        ExecuteLater(combo);
    });
    toolbar.addWidget(box);
}

void CommandBarView::AddPopup(QToolBar& toolbar, const ComPtr<office::CommandBarControl>& control)
{
    const auto popup = control.As<office::CommandBarPopup>();
    if (!popup) return;
    auto* button = new QToolButton(&toolbar);
    button->setObjectName(Text(control->Tag()));
    button->setText(Text(control->Caption()));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    // A popup's event fires as its menu opens. Because the event is queued, items the handler
    // changes show only after the next redraw.
    connect(menu, &QMenu::aboutToShow, this, [this, control] { ExecuteLater(control); });
    FillMenu(*menu, *popup->Controls());
    button->setMenu(menu);
    toolbar.addWidget(button);
}

void CommandBarView::FillMenu(QMenu& menu, office::CommandBarControls& controls)
{
    for (int i = 1, n = controls.Count(); i <= n; ++i) {
        const auto control = controls.Item(i);
        if (!control->Visible()) continue;
        if (const auto popup = control.As<office::CommandBarPopup>()) {
            // Nested popups recurse, so the menus follow the control tree to any depth.
            FillMenu(*menu.addMenu(Text(control->Caption())), *popup->Controls());
            continue;
        }
        QAction* action = menu.addAction(Text(control->Caption()));
        action->setObjectName(Text(control->Tag()));
        action->setEnabled(control->Enabled());
        connect(action, &QAction::triggered, this, [this, control] { ExecuteLater(control); });
    }
}

void CommandBarView::ExecuteLater(const ComPtr<office::CommandBarControl>& control)
{
    // Queued, so Qt finishes handling the click first, and a handler that changes or deletes this
    // very control does not pull the widget out from under the signal.
    QMetaObject::invokeMethod(
        this,
        [this, control] {
            // A counter, not a flag: a handler that runs a nested event loop, such as a modal
            // dialog, lets another queued event run inside it, and HandlerRunning stays true until
            // both have returned.
            ++handlersRunning_;
            try {
                control->Execute();
            } catch (const std::exception& e) {
                qWarning("The control's event failed: %s", e.what());
            }
            // The counter drops back and HandlerReturned is emitted even when the handler threw a
            // std::exception.
            --handlersRunning_;
            Q_EMIT HandlerReturned();
        },
        Qt::QueuedConnection);
}

}  // namespace host
