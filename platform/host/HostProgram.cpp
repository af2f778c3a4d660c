#include "platform/host/HostProgram.h"

#include <signal.h>

#include <csignal>

#include <QApplication>
#include <QCommandLineParser>
#include <QStatusBar>
#include <QTimer>

#include <iostream>

#include "platform/com/ComRuntime.h"
#include "platform/host/AddInManager.h"
#include "platform/host/ClientLock.h"
#include "platform/host/CommandBarView.h"
#include "platform/host/DisplayLoss.h"
#include "platform/host/HostSignals.h"
#include "platform/host/HostWindow.h"
#include "platform/host/QuitRequest.h"
#include "platform/host/SavedToolbars.h"
#include "platform/office/OutlookHost.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Registry.h"

namespace host {

namespace {

/// One CoInitialize for the program's thread, undone at the end.
class ComScope {
public:
    ComScope() { CoInitialize(); }
    ~ComScope() { CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

struct HostOptions {
    /// Quit as soon as start-up is done and the event loop is idle (tests, scripts).
    bool quitWhenIdle = false;
};

HostOptions ParseCommandLine(QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The mail client over Maildir stores: the default store is $MAILDIR, else ~/Maildir; more stores\n"
        "are configured in the registry of $TROVANTA_HOME. It loads the add-ins registered under\n"
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Outlook\\AddIns. One mail client runs per\n"
        "$TROVANTA_HOME: a second start brings the first one's window up and ends.");
    parser.addHelpOption();
    const QCommandLineOption quitWhenIdle(
        "quit-when-idle",
        "Writes the names of the toolbars shown on standard output and quits as soon as "
        "start-up is done (for tests and scripts).");
    parser.addOption(quitWhenIdle);
    parser.process(app);
    return {parser.isSet(quitWhenIdle)};
}

/// The toolbars shown once start-up is done, one line "toolbar: <name>" each.
void ReportShownToolbars(const ComPtr<office::_CommandBars>& bars)
{
    for (int i = 1, n = bars->Count(); i <= n; ++i) {
        const auto bar = bars->Item(i);
        if (bar->Visible()) std::cout << "toolbar: " << bar->Name() << '\n';
    }
    std::cout.flush();
}

/// Writes the problems from `first` on.
void Report(const std::vector<std::string>& problems, std::size_t first = 0)
{
    for (std::size_t i = first; i < problems.size(); ++i)
        std::cerr << "trovanta-host: " << problems[i] << '\n';
}

/// A second start on the same home: says so, and asks the first client to bring its window up.
int ReportRunningClient(const std::filesystem::path& home)
{
    const auto holder = ClientLock::Holder(home);
    std::cerr << "trovanta-host: Trovanta's mail client is already running";
    if (holder) std::cerr << " (process " << *holder << ")";
    std::cerr << " on \"" << home.string() << "\"; a second one is not started.\n";
    if (holder) ::kill(*holder, HostSignals::kBringUpSignal);
    return 1;
}

void BringUp(QMainWindow& window)
{
    window.showNormal();
    window.raise();
    window.activateWindow();
}

/// The start's problems on standard error, the first in the status bar.
void ShowStartProblems(HostWindow& window, const SavedToolbars& toolbars, const AddInManager& addIns)
{
    std::vector<std::string> problems;
    if (!toolbars.LoadProblem().empty()) problems.push_back(toolbars.LoadProblem());
    problems.insert(problems.end(), addIns.Problems().begin(), addIns.Problems().end());
    Report(problems);
    if (!problems.empty()) window.statusBar()->showMessage(QString::fromStdString(problems.front()));
}

/// The client from the end of its start to its end, however it ends.
class Session {
public:
    Session(HostWindow& window, SavedToolbars& toolbars, AddInManager& addIns)
        : window_(window), toolbars_(toolbars), addIns_(addIns)
    {
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Writes the toolbars; a failure is told, never fatal. A failure that stays (a full disk,
    /// a file made read-only) is told once, not again at every caption an add-in shows.
    void SaveToolbars()
    {
        std::string problem = toolbars_.Save(addIns_);
        if (!problem.empty() && problem != lastProblem_) {
            std::cerr << "trovanta-host: " << problem << '\n';
            window_.statusBar()->showMessage(QString::fromStdString(problem));
        }
        lastProblem_ = std::move(problem);
    }
    /// Shuts the add-ins down and saves the toolbars; once.
    void End()
    {
        if (ended_) return;
        ended_ = true;
        const std::size_t reported = addIns_.Problems().size();
        addIns_.ShutDown();
        Report(addIns_.Problems(), reported);
        SaveToolbars();
    }

private:
    HostWindow& window_;
    SavedToolbars& toolbars_;
    AddInManager& addIns_;
    std::string lastProblem_;  // the failure of the last save, told already
    bool ended_ = false;
};

int RunEventLoop(const HostOptions& options, HostWindow& window, Session& session, QuitRequest& quitRequest,
                 const ComPtr<office::_CommandBars>& bars)
{
    CommandBarView& view = window.CommandBars();
    QObject::connect(&view, &CommandBarView::BarsChanged, &window, [&session] { session.SaveToolbars(); });
    QObject::connect(&view, &CommandBarView::HandlerReturned, &quitRequest, &QuitRequest::HandlerReturned);
    if (options.quitWhenIdle) {
        QTimer::singleShot(0, &window, [&bars] {
            ReportShownToolbars(bars);
            QApplication::quit();
        });
    }
    const int exitCode = QApplication::exec();
    session.End();
    return exitCode;
}

int Run(const HostOptions& options)
{
    const std::filesystem::path home = TrovantaHome();
    // A second start asks the holder of the lock to come up with SIGUSR1; until the window can
    // answer it, the signal is ignored rather than ending this client.
    std::signal(HostSignals::kBringUpSignal, SIG_IGN);
    const auto lock = ClientLock::Take(home);
    if (!lock) return ReportRunningClient(home);
    TRegistry registry;
    MailClient client(registry, [] { QApplication::closeAllWindows(); });
    if (!client.PublishProblem().empty())
        std::cerr << "trovanta-host: " << client.PublishProblem()
                  << " Other programs will not see this mail client's objects.\n";
    SavedToolbars toolbars(office::SavedExplorerCommandBarsFile());
    HostWindow window(client, toolbars.Bars());
    // A signal from here on is acted on once the event loop runs.
    QuitRequest quitRequest([&window] { return window.CommandBars().HandlerRunning(); });
    const HostSignals signalWatch([&quitRequest] { quitRequest.Request(); }, [&window] { BringUp(window); });
    AddInManager addIns(client.OfficeApplication());
    addIns.StartUp();
    Session session(window, toolbars, addIns);
    // Showing the window talks to the X server already: a display lost from here on ends the
    // session as SIGTERM does, also before the event loop runs.
    const DisplayLossWatch displayLoss([&session] { session.End(); });
    ShowStartProblems(window, toolbars, addIns);
    session.SaveToolbars();
    window.show();
    return RunEventLoop(options, window, session, quitRequest, toolbars.Bars());
}

}  // namespace

int RunHostProgram(QApplication& app)
{
    QApplication::setApplicationName("trovanta-host");
    const HostOptions options = ParseCommandLine(app);
    const ComScope com;
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << "trovanta-host: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace host
