#include "platform/ui/ApplicationObject.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

namespace ui {

namespace {

/// Shows the hint of a widget of the application's windows itself, for the hint pause; the
/// toolkit would choose how long by the length of the text.
class HintPauseFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->toolTip().isEmpty() || !InApplicationWindow(widget)) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, Application().HintHidePause);
        return true;
    }
};

}  // namespace

void ApplicationObject::SetHandle(QWidget* window)
{
    handle_ = window;
    if (window && !hintFilter_ && qApp) {
        hintFilter_ = std::make_unique<HintPauseFilter>();
        qApp->installEventFilter(hintFilter_.get());
    }
}

bool InApplicationWindow(const QWidget* widget)
{
    const QWidget* handle = Application().Handle();
    for (; handle && widget; widget = widget->parentWidget())
        if (widget == handle) return true;
    return false;
}

ApplicationObject& Application()
{
    static ApplicationObject application;
    return application;
}

QIcon ApplicationIcon()
{
    return Application().Icon.isNull() ? QGuiApplication::windowIcon() : Application().Icon;
}

}  // namespace ui
