#pragma once
// The signals the host program acts on: SIGINT (the terminal interrupts it), SIGTERM (the
// system asks it to end) and SIGHUP (its terminal closed, the user logged out) ask it to end
// as a close of its window does, so that its add-ins are shut down and its toolbars kept;
// SIGUSR1 (a second start on the same Trovanta home) brings its window up.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace host {

class HostSignals final : public QObject {
    Q_OBJECT
public:
    /// Installs the handlers for the lifetime of the object (one object per process); `quit`
    /// and `bringUp` run in the event loop, never in the signal handler.
    HostSignals(std::function<void()> quit, std::function<void()> bringUp, QObject* parent = nullptr);
    ~HostSignals() override;
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;

    /// The signal that asks a running client to bring its window up.
    static constexpr int kBringUpSignal = 10;  // SIGUSR1 on Linux

private:
    static void OnSignal(int signal);
    void Dispatch();

    std::function<void()> quit_;
    std::function<void()> bringUp_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace host
