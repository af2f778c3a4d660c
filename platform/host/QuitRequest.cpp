#include "platform/host/QuitRequest.h"

#include <QApplication>
#include <QWidget>

namespace host {

namespace {
/// How often a window that refused to close is asked again while the client waits to end.
constexpr int kRetryMilliseconds = 200;
}  // namespace

QuitRequest::QuitRequest(std::function<bool()> handlerRunning, QObject* parent)
    : QObject(parent), handlerRunning_(std::move(handlerRunning))
{
    retry_.setInterval(kRetryMilliseconds);
    connect(&retry_, &QTimer::timeout, this, &QuitRequest::Try);
}

void QuitRequest::Request()
{
    pending_ = true;
    Try();
}

void QuitRequest::HandlerReturned()
{
    // Tried once the handler's own clean-up after the return has run.
    if (pending_) QTimer::singleShot(0, this, &QuitRequest::Try);
}

void QuitRequest::Try()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        retry_.start();
        return;
    }
    if (handlerRunning_ && handlerRunning_()) {
        retry_.start();
        return;
    }
    retry_.stop();
    QCoreApplication::exit(0);
}

}  // namespace host
