#include "platform/host/HostSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

namespace host {

namespace {
// A signal handler may only write to a pipe; the event loop reads the other end.
int signalPipe[2] = {-1, -1};
constexpr std::array kQuitSignals = {SIGINT, SIGTERM, SIGHUP};
static_assert(HostSignals::kBringUpSignal == SIGUSR1);
}  // namespace

HostSignals::HostSignals(std::function<void()> quit, std::function<void()> bringUp, QObject* parent)
    : QObject(parent), quit_(std::move(quit)), bringUp_(std::move(bringUp))
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HostSignals::Dispatch);
    struct sigaction action = {};
    action.sa_handler = &HostSignals::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals) sigaction(signal, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
}

HostSignals::~HostSignals()
{
    for (const int signal : kQuitSignals) std::signal(signal, SIG_DFL);
    std::signal(SIGUSR1, SIG_IGN);  // the lock is held a while longer: a second start must not end us
    for (int& fd : signalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void HostSignals::OnSignal(int signal)
{
    // The interrupted code may be about to read errno, which a failed write (a full pipe) sets.
    const int interruptedErrno = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = interruptedErrno;
}

void HostSignals::Dispatch()
{
    bool quit = false;
    bool bringUp = false;
    char byte = 0;
    while (read(signalPipe[0], &byte, 1) > 0) (byte == SIGUSR1 ? bringUp : quit) = true;
    if (bringUp && bringUp_) bringUp_();
    if (quit && quit_) quit_();
}

}  // namespace host
