/*
 * Installs a Qt message handler that still passes every message on to the handler it replaced, and
 * runs the lost-display callback the first time a warning says the display connection broke. The
 * callback and the previous handler live in file-level variables, so only one watch can work at a
 * time.
 */
#include "platform/host/DisplayLoss.h"

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <utility>

namespace host {

namespace {

std::function<void()> lostHandler;
QtMessageHandler previousHandler = nullptr;

void WatchMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Forwarded first, so the warning is still written before the callback runs.
    if (previousHandler) previousHandler(type, context, message);
    if (type != QtWarningMsg || !lostHandler) return;
    if (!DisplayLossWatch::SaysDisplayLost(message.toUtf8().constData())) return;
    // Cleared before the call, so the callback runs at most once, even if it logs the same warning
    // again.
    const std::function<void()> handler = std::exchange(lostHandler, nullptr);
    handler();
}

}  // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> onLost)
{
    lostHandler = std::move(onLost);
    previousHandler = qInstallMessageHandler(&WatchMessage);
}

DisplayLossWatch::~DisplayLossWatch()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    lostHandler = nullptr;
}

bool DisplayLossWatch::SaysDisplayLost(const char* message)
{
    // The text of Qt's X11 platform plugin.
    return std::strncmp(message, "The X11 connection broke", 24) == 0;
}

}  // namespace host
