// The add-in library as the mail client meets it: registered with the real regsvr, loaded by
// the host through the registry, its toolbar button, the new-mail and item-send events on real
// stores, and its rules page in the host's options dialog.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "addin/AddInResources.h"
#include "addin/TypeLibrary.h"
#include "engine/LnkTools.h"
#include "jobs/Options.h"
#include "jobs/ShortcutFolders.h"
#include "platform/com/ComRuntime.h"
#include "platform/host/AddInManager.h"
#include "platform/host/CommandBarView.h"
#include "platform/host/FolderTree.h"
#include "platform/host/HostWindow.h"
#include "platform/host/ItemList.h"
#include "platform/host/OptionsDialog.h"
#include "platform/office/CommandBarsImpl.h"
#include "platform/outlook/Errors.h"
#include "platform/runtime/Registry.h"
#include "tests/addin/AddInTestSupport.h"
#include "tests/engine/ShortcutTestSupport.h"
#include "tests/platform/qelutils/ServerFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/Screenshot.h"

namespace fs = std::filesystem;
using addin_test::WhenWindowShows;

namespace {

constexpr char kAddInKey[] = "\\Software\\Microsoft\\Office\\Outlook\\AddIns\\QELaddin.Trovanta";

std::string AddInValue(const std::string& name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kAddInKey)) return "<no key>";
    return reg.ReadString(name);
}

/// Waits until `done` holds, looking every few milliseconds; false after `milliseconds`.
bool Eventually(const std::function<bool()>& done, int milliseconds = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// Starts `argv` in the background with its output thrown away; -1 when it cannot start.
pid_t SpawnQuietly(char* const argv[], std::vector<std::string> environment = {})
{
    const auto nameOf = [](std::string_view variable) { return variable.substr(0, variable.find('=')); };
    const std::size_t given = environment.size();
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const auto same = [&](std::size_t i) { return nameOf(environment[i]) == nameOf(*variable); };
        bool replaced = false;
        for (std::size_t i = 0; i < given && !replaced; ++i) replaced = same(i);
        if (!replaced) environment.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/// The real mail client program, running in the background on the test's home and store,
/// on the offscreen platform or on the X display `display`; killed when the test leaves it
/// running.
class HostProcess {
public:
    explicit HostProcess(const std::string& display = {})
    {
        char* argv[] = {const_cast<char*>(TROVANTA_HOST_PATH), nullptr};
        pid_ = display.empty() ? SpawnQuietly(argv, {"QT_QPA_PLATFORM=offscreen"})
                               : SpawnQuietly(argv, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
    }
    ~HostProcess()
    {
        if (!status_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    void Signal(int signal) const { ::kill(pid_, signal); }
    /// The wait status once the program has ended; nothing while it runs.
    std::optional<int> Status()
    {
        int status = 0;
        if (!status_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_;
    }
    /// Whether it ended by itself with exit code 0 within 20 seconds.
    bool EndsCleanly()
    {
        if (!Eventually([this] { return Status().has_value(); })) return false;
        return WIFEXITED(*status_) && WEXITSTATUS(*status_) == 0;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// A private X server (Xvfb) for as long as the object lives, unless it is ended before.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC | O_NONBLOCK) != 0) return;
        const int writeEnd = ::fcntl(ready[1], F_DUPFD, 3);  // without close-on-exec: Xvfb writes to it
        const std::string fd = std::to_string(writeEnd);
        char* argv[] = {const_cast<char*>("Xvfb"),     const_cast<char*>("-displayfd"),
                        const_cast<char*>(fd.c_str()), const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"),      nullptr};
        pid_ = SpawnQuietly(argv);
        ::close(writeEnd);
        ::close(ready[1]);
        Eventually([&] { return ReadNumber(ready[0]); }, 10000);
        ::close(ready[0]);
    }
    ~VirtualDisplay() { End(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":N" once the server is ready; "" when it could not start.
    const std::string& Name() const { return name_; }
    /// The display goes away, as when the X server ends.
    void End()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    /// Reads what Xvfb wrote so far; true once the display number and its line end are there.
    bool ReadNumber(int fd)
    {
        char buffer[16];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) return true;  // Xvfb ended without a display
        if (count > 0) written_.append(buffer, static_cast<std::size_t>(count));
        if (!written_.ends_with('\n')) return false;
        name_ = ":" + written_.substr(0, written_.size() - 1);
        return true;
    }

    pid_t pid_ = -1;
    std::string written_;
    std::string name_;
};

class AddInHostTest : public test::ServerFixture {
protected:
    AddInHostTest() { test::RunRegsvr(ADDIN_LIBRARY_PATH); }
    ~AddInHostTest() override
    {
        addIns_.reset();
        window_.reset();
        client_.reset();
    }

    /// The mail client with its window and its add-ins, as trovanta-host starts it.
    void StartHost()
    {
        client_ = std::make_unique<host::MailClient>(registry_);
        window_ = std::make_unique<host::HostWindow>(*client_, office::CreateCommandBars());
        addIns_ = std::make_unique<host::AddInManager>(client_->OfficeApplication());
        addIns_->StartUp();
        window_->CommandBars().Render();
        window_->show();
    }
    QAction* Button() const { return window_->findChild<QAction*>(QString::fromLatin1("QEL-Button")); }
    fs::path BarsFile() const { return sandbox_.Home().Path() / "Outlook Explorer.cmdbars"; }
    /// Whether the toolbar "Trovanta" shows in a start of the real program.
    bool ToolbarShownAtNextStart() const
    {
        const auto run = test::RunProgram(std::string("QT_QPA_PLATFORM=offscreen ") + TROVANTA_HOST_PATH +
                                          " --quit-when-idle");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output.find("toolbar: Trovanta\n") != std::string::npos;
    }
    /// The program has started: it saved the add-in's toolbar at the end of its start-up.
    bool StartedUp() const
    {
        return Eventually([this] {
            return fs::exists(BarsFile()) &&
                   test::ReadFile(BarsFile()).find("Name=Trovanta") != std::string::npos;
        });
    }

    /// Runs the event loop until `done` holds; a message box that shows meanwhile fails the
    /// test (with its text) and is closed.
    bool WaitFor(const std::function<bool()>& done, int milliseconds = 15000)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "message: " << box->text().toStdString();
                box->close();
            }
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    TRegistry registry_;
    std::unique_ptr<host::MailClient> client_;
    std::unique_ptr<host::HostWindow> window_;
    std::unique_ptr<host::AddInManager> addIns_;
};

TEST_F(AddInHostTest, RegsvrRegistersBothClassesTheTypeLibraryAndTheAddInUnderTheMailClientsKey)
{
    EXPECT_EQ(ProgIDToClassID("QELaddin.Trovanta"), typelib::CLASS_Trovanta);
    EXPECT_EQ(ProgIDToClassID("QELaddin.QEL_OptionPage"), typelib::CLASS_QEL_OptionPage);
    EXPECT_EQ(AddInValue("FriendlyName"), "Trovanta");
    EXPECT_EQ(AddInValue("Description"), "Save e-mails and extract attachments");
    EXPECT_EQ(AddInValue("ADXStartMode"), "FIRSTSTART");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kAddInKey));
    EXPECT_EQ(reg.ReadInteger("LoadBehavior"), 3);
    reg.CloseKey();
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\TypeLib\\{A43D79BB-B1E6-4BE7-9BDA-73B99BA6AC55}\\1.0"));
    EXPECT_EQ(reg.ReadString(""), "QELaddin Library");
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("\\Interface\\{39119841-BC1B-40C3-BED8-36011629EF55}"));
    const std::string library = test::ReadFile(ADDIN_LIBRARY_PATH);
    for (const std::string field : {"FileVersion=4.1.0.1", "ProductVersion=4.1",
                                    "FileDescription=Extract e-mails and attachments from Outlook",
                                    "OriginalFilename=QELaddin.dll", "ProductName=Trovanta"})
        EXPECT_NE(library.find(field + '\0'), std::string::npos) << "version information: " << field;

    test::RunRegsvr(std::string("/u ") + ADDIN_LIBRARY_PATH);
    EXPECT_FALSE(reg.KeyExists("\\TypeLib\\{A43D79BB-B1E6-4BE7-9BDA-73B99BA6AC55}"));
    EXPECT_FALSE(reg.KeyExists("\\QELaddin.QEL_OptionPage"));
    EXPECT_EQ(AddInValue("FriendlyName"), "<no key>");
}

// Registered before the mail client, the add-in says what to register first; unregistered
// after the mail client, it takes its key away all the same.
TEST_F(AddInHostTest, RegistrationInEitherOrderLeavesNoSilentGapAndNoStaleKey)
{
    test::RunRegsvr(std::string("/u ") + OUTLOOK_SERVER_PATH);
    test::RunRegsvr(std::string("/u ") + ADDIN_LIBRARY_PATH);
    EXPECT_EQ(AddInValue("FriendlyName"), "<no key>");

    const auto early = test::RunProgram(std::string(REGSVR_PATH) + " " + ADDIN_LIBRARY_PATH);
    EXPECT_EQ(early.exitCode, 0);
    EXPECT_NE(early.output.find("Warning: The add-in key of Outlook was not written: the class "
                                "\"Outlook.Application\" is not registered yet.\n"
                                "Register the library of \"Outlook.Application\" first: regsvr \"" +
                                fs::path(OUTLOOK_SERVER_PATH).string() + "\""),
              std::string::npos)
        << early.output;
    EXPECT_EQ(AddInValue("FriendlyName"), "<no key>");
}

// The real mail client program across sessions: the toolbar shows at every start, also over a
// registration made again and after an uninstall and a reinstall; the uninstall leaves no
// toolbar of the add-in in the saved command bars.
TEST_F(AddInHostTest, TheHostProgramShowsTheToolbarInEverySessionAlsoAfterAReinstall)
{
    const auto toolbarShown = [] {
        const auto run = test::RunProgram(std::string("QT_QPA_PLATFORM=offscreen ") + TROVANTA_HOST_PATH +
                                          " --quit-when-idle");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output.find("toolbar: Trovanta\n") != std::string::npos;
    };
    const fs::path bars = sandbox_.Home().Path() / "Outlook Explorer.cmdbars";
    EXPECT_TRUE(toolbarShown()) << "first start";
    EXPECT_TRUE(toolbarShown()) << "second start";
    test::RunRegsvr(ADDIN_LIBRARY_PATH);
    EXPECT_TRUE(toolbarShown()) << "registered again over the installed add-in";
    EXPECT_EQ(AddInValue("CmdBars"), "Trovanta\\") << "the toolbar found is the add-in's";

    test::RunRegsvr(std::string("/u ") + ADDIN_LIBRARY_PATH);
    EXPECT_EQ(test::ReadFile(bars).find("Name=Trovanta"), std::string::npos) << test::ReadFile(bars);
    test::RunRegsvr(ADDIN_LIBRARY_PATH);
    EXPECT_TRUE(toolbarShown()) << "after the reinstall";
    EXPECT_EQ(AddInValue("Trovanta"), "UserClose");
}

// One client per Trovanta home: a second start says so and ends, the first goes on. SIGHUP
// (the terminal closed) ends the client as SIGTERM does: the add-in is shut down, which marks
// its toolbar for the next start.
TEST_F(AddInHostTest, ASecondStartEndsAndSighupShutsTheAddInDown)
{
    HostProcess first;
    ASSERT_TRUE(StartedUp());
    const auto second = test::RunProgram(std::string("QT_QPA_PLATFORM=offscreen ") + TROVANTA_HOST_PATH +
                                         " --quit-when-idle");
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("Trovanta's mail client is already running"), std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("toolbar:"), std::string::npos) << "the second one did not start";
    EXPECT_FALSE(first.Status()) << "the first goes on";

    first.Signal(SIGHUP);
    EXPECT_TRUE(first.EndsCleanly());
    EXPECT_EQ(AddInValue("Trovanta"), "UserClose") << "the add-in was shut down";
    EXPECT_TRUE(ToolbarShownAtNextStart());
}

// The X server goes away (the session ended): the client ends as on SIGTERM, its add-in shut
// down and its toolbars kept for the next start.
TEST_F(AddInHostTest, ALostDisplayEndsTheClientWhichShutsTheAddInDownAndKeepsItsToolbars)
{
    VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is not installed";
    HostProcess client(display.Name());
    ASSERT_TRUE(StartedUp());
    display.End();
    ASSERT_TRUE(Eventually([&client] { return client.Status().has_value(); }));
    EXPECT_TRUE(WIFEXITED(*client.Status())) << "ended by itself, not by a signal";
    EXPECT_EQ(AddInValue("Trovanta"), "UserClose") << "the add-in was shut down";
    EXPECT_NE(test::ReadFile(BarsFile()).find("Name=Trovanta"), std::string::npos);
    EXPECT_TRUE(ToolbarShownAtNextStart());
}

// Uninstalled while the client runs: the client writes no toolbar of the add-in at its end, so
// the next session after a reinstall shows the toolbar again.
TEST_F(AddInHostTest, AnUninstallWhileTheClientRunsHoldsAndAReinstallShowsTheToolbar)
{
    {
        HostProcess client;
        ASSERT_TRUE(StartedUp());
        test::RunRegsvr(std::string("/u ") + ADDIN_LIBRARY_PATH);
        client.Signal(SIGTERM);
        EXPECT_TRUE(client.EndsCleanly());
    }
    EXPECT_EQ(test::ReadFile(BarsFile()).find("Name=Trovanta"), std::string::npos)
        << test::ReadFile(BarsFile());
    test::RunRegsvr(ADDIN_LIBRARY_PATH);
    EXPECT_TRUE(ToolbarShownAtNextStart());
}

TEST_F(AddInHostTest, ADamagedToolbarFileIsMovedAsideAndTheClientStartsWithTheDefaultBars)
{
    test::WriteFile(BarsFile(), "[Bar1]\nName=Trovanta\n[Bar1.Control1]\nFace=2x1:00FF00ZZ\n");
    const auto run = test::RunProgram(std::string("QT_QPA_PLATFORM=offscreen ") + TROVANTA_HOST_PATH +
                                      " --quit-when-idle");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("toolbar: Trovanta\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("It was moved aside to \"" + BarsFile().string() +
                              ".damaged\"; the default toolbars are shown."),
              std::string::npos)
        << run.output;
    EXPECT_NE(test::ReadFile(BarsFile().string() + ".damaged").find("ZZ"), std::string::npos);
}

TEST_F(AddInHostTest, TheHostLoadsTheAddInWhichShowsItsToolbarButton)
{
    store_.Add("Inbox", test::SimpleMessage("Quarterly report"));
    store_.Add("Inbox", test::SimpleMessage("Invoice 42"), "");
    store_.Folder("Inbox/Projects");
    StartHost();
    EXPECT_TRUE(addIns_->Problems().empty()) << addIns_->Problems().front();
    ASSERT_EQ(addIns_->Connections().size(), 1u);
    auto* toolbar = window_->findChild<QToolBar*>("Trovanta");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    QAction* button = Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Trovanta");
    EXPECT_EQ(button->toolTip(), "Save e-mails and extract attachments");
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(AddInValue("ADXStartMode"), "NORMAL");
    test::ScreenshotIfAsked(*window_, "host-with-addin");

    addIns_->ShutDown();
    window_->CommandBars().Render();
    EXPECT_EQ(window_->findChild<QToolBar*>("Trovanta"), nullptr) << "hidden when the mail client shuts down";
}

TEST_F(AddInHostTest, TheButtonOpensTheMainJobWindowEachTimeAfresh)
{
    StartHost();
    ASSERT_NE(Button(), nullptr);
    int opened = 0;
    for (int click = 0; click < 2; ++click) {
        WhenWindowShows("FormMain", [&](QWidget& form) {
            ++opened;
            if (opened == 1) test::ScreenshotIfAsked(form, "main-window-from-host");
            const QLabel* image = form.findChild<QLabel*>("Image1");
            EXPECT_EQ(image->pixmap().toImage(), AddInIcon().pixmap(32, 32).toImage())
                << "the picture is the add-in's icon";
            form.findChild<QPushButton*>("ButtonCancel")->click();
        });
        Button()->trigger();
        ASSERT_TRUE(WaitFor([&] { return opened == click + 1; }));
    }
    EXPECT_TRUE(WaitFor([] { return !addin_test::WindowExists("FormMain"); }))
        << "the window is freed when it closes";
}

// A job on the selected e-mails, run from the toolbar: when its handler returns, the list no
// longer shows the e-mails it deleted and nothing stays selected, and the objects of the old
// rows refuse every use, so no later job or send can reach the e-mails through them.
TEST_F(AddInHostTest, AJobOnTheSelectionLeavesNoStaleRowsOrItems)
{
    for (const char* subject : {"Delete me 1", "Delete me 2", "Keep me"})
        store_.Add("Inbox", test::SimpleMessage(subject));
    store_.Folder("Deleted Items");
    TManualOptions job;
    job.DeleteEmails().Active = true;
    job.DeleteEmails().DeleteWithoutAtt = true;
    job.DeleteEmails().DeleteWithAtt = true;
    job.SaveToRegistry(RegKeyAdHoc);
    StartHost();
    window_->Items().SelectRows(0, 1);
    const auto stale = window_->Items().SelectedItems();
    ASSERT_EQ(stale.size(), 2u);

    // The user starts the job and answers each box with its default button.
    WhenWindowShows("FormMain", [](QWidget& form) {
        QTimer::singleShot(0, form.findChild<QPushButton*>("ButtonStart"), &QPushButton::click);
    });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes ? yes : box->button(QMessageBox::Ok))->click();
    });
    answer.start(20);
    bool returned = false;
    QObject::connect(&window_->CommandBars(), &host::CommandBarView::HandlerReturned,
                     [&returned] { returned = true; });
    Button()->trigger();
    const QDeadlineTimer deadline(15000);
    const auto listReadAgain = [&] { return returned && window_->Items().topLevelItemCount() < 3; };
    while (!listReadAgain() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(returned);

    EXPECT_EQ(store_.Files("Deleted Items").size(), 2u);
    ASSERT_EQ(window_->Items().topLevelItemCount(), 1);
    EXPECT_EQ(window_->Items().topLevelItem(0)->text(1), "Keep me");
    EXPECT_TRUE(window_->Items().SelectedItems().empty());
    EXPECT_EQ(client_->Application()->ActiveExplorer()->Selection()->Count(), 0);
    for (const auto& item : stale) {
        EXPECT_THROW(item->Delete(), ComError);
        try {
            item->Move(client_->Session().GetDefaultFolder(outlook::olFolderSentMail));
            ADD_FAILURE() << "a deleted item was moved";
        } catch (const ComError& e) {
            EXPECT_STREQ(e.what(), outlook::kItemMovedOrDeleted);
        }
    }
    EXPECT_EQ(store_.Files("Deleted Items").size(), 2u) << "nothing deleted for good";
}

TEST_F(AddInHostTest, ANewEMailInTheInboxIsProcessedByTheRules)
{
    const test::TempDir exports;
    TAutoOptions rules;
    rules.Active = true;
    TJobOptions& rule = rules.Jobs().NewJob();
    rule.Subject = "*Invoice*";
    rule.ExportEmails().Active = true;
    rule.ExportEmails().DestPath = exports.Path().string();
    rule.ExportEmails().SaveFormat = 3;
    rule.ExportEmails().Mask = "[B]";
    rules.SaveToRegistry(RegKeyAuto);
    store_.Folder("Inbox");
    StartHost();

    // Delivered the way a mail program delivers: written in tmp/, moved into new/.
    const fs::path written = mail_ / "Inbox" / "tmp" / "1717423500.M1P1.test";
    test::WriteFile(written, test::SimpleMessage("Invoice 42"));
    fs::rename(written, mail_ / "Inbox" / "new" / "1717423500.M1P1.test");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(exports.Path() / "Invoice 42.eml"); }));
}

TEST_F(AddInHostTest, AnEMailSentWithAShortcutLeavesWithTheOriginalFile)
{
    const test::TempDir files;
    const std::string original = (files.Path() / "Report.pdf").string();
    test::WriteFile(original, "%PDF-1.4 the original");
    RememberShortcutFolder(files.Path().string());
    test::TestMessage draft;
    draft.subject = "Report attached";
    draft.attachments = {test::ShortcutAttachment(original, "Report.pdf")};
    store_.Add("Drafts", test::MessageText(draft));
    TSendOptions send;
    send.ReplaceMode = 1;
    send.SaveToRegistry(RegKeySend);
    StartHost();

    const auto root = client_->Session().Folders()->Item(1);
    const auto drafts = host::SubfolderNamed(*root, "Drafts");
    ASSERT_TRUE(window_->Folders().SelectFolder(drafts->EntryID(), drafts->StoreID()));
    window_->Items().SelectRows(0, 0);
    EXPECT_EQ(window_->SendSelected(), 1);

    const auto sent = host::SubfolderNamed(*root, "Sent Items")->Items();
    ASSERT_EQ(sent->Count(), 1);
    EXPECT_EQ(test::AttachmentNames(*sent->Item(1)), std::vector<std::string>{"Report.pdf"});
    const test::TempDir scratch;
    EXPECT_EQ(test::AttachmentContent(*sent->Item(1), 1, scratch), "%PDF-1.4 the original");
}

TEST_F(AddInHostTest, TheRulesPageSitsInTheOptionsDialogAndRefusesProcessingWithoutRules)
{
    StartHost();
    host::OptionsDialog dialog(*client_->Application(), client_->Host(), window_.get());
    EXPECT_TRUE(dialog.Problems().empty()) << dialog.Problems().front();
    auto* tabs = dialog.findChild<QTabWidget*>("Pages");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Trovanta");
    QWidget* page = tabs->widget(1)->findChild<QWidget*>("QEL_OptionPage");
    ASSERT_NE(page, nullptr);
    QPushButton* apply = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    EXPECT_FALSE(apply->isEnabled());

    dialog.show();
    tabs->setCurrentIndex(1);
    page->findChild<QCheckBox*>("CheckActive")->click();
    EXPECT_TRUE(apply->isEnabled()) << "the page told the dialog about its change";
    EXPECT_GE(page->height(), 450) << "the page gets the height it asks for";
    test::ScreenshotIfAsked(dialog, "options-dialog-rules-page");
    // The about window is the add-in library's own class: it is known by its name only.
    const auto aboutShown = std::make_shared<bool>(false);
    WhenWindowShows("FormAbout", [aboutShown](QWidget& about) {
        *aboutShown = true;
        test::ScreenshotIfAsked(about, "about-from-rules-page");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&about, &escape);
    });
    QLabel* info = page->findChild<QLabel*>("LabelInfo");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(info, &press);
    QApplication::sendEvent(info, &release);
    EXPECT_TRUE(*aboutShown);

    QString refusal;
    QTimer::singleShot(0, [&refusal] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            refusal = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    dialog.accept();
    EXPECT_EQ(
        refusal.toStdString(),
        "Trovanta|If you want to process incoming e-mails, then you must add at least one job definition to "
        "the list.");
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(RegKeyAuto));

    page->findChild<QCheckBox*>("CheckActive")->click();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(reg.KeyExists(RegKeyAuto));
}

}  // namespace
