#pragma once
// A request to end the mail client (a signal, a lost display) that waits for what must not be
// cut short: while an add-in's handler runs (a job window with a run in progress), the client
// closes the windows that come up on top as they allow it (a busy job window refuses until its
// run has ended, its result box closes), and ends once the handler has returned.

#include <QObject>
#include <QTimer>

#include <functional>

namespace host {

class QuitRequest final : public QObject {
    Q_OBJECT
public:
    /// `handlerRunning` tells whether an add-in's handler is running now.
    explicit QuitRequest(std::function<bool()> handlerRunning, QObject* parent = nullptr);

    /// Asks the client to end as soon as nothing holds it.
    void Request();
    /// An add-in's handler returned: a pending request is tried again.
    void HandlerReturned();
    bool Pending() const { return pending_; }

private:
    void Try();

    std::function<bool()> handlerRunning_;
    QTimer retry_;
    bool pending_ = false;
};

}  // namespace host
