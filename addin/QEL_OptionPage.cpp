/*
 * Builds the options dialog's rules page as a Qt widget and keeps it in step with a TAutoOptions
 * object loaded from the registry. The constructor builds two panels. The top panel holds the
 * titles, the bevels and the Info and Help links. The client panel holds the active check box, the
 * job list and the buttons. Every signal is routed through Handle, and then the options are loaded
 * and the list gets one row per job. Each edit changes FOptions and the list row at the same
 * index, then calls MarkDirty, which tells the page site only until Apply saves to the registry
 * and clears the flag. GetPageSite fetches that site lazily from the client site given to
 * SetControlClientSite.
 */
#include "addin/QEL_OptionPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "addin/AddInEvents.h"
#include "addin/WindowLinks.h"
#include "jobs/FileTools.h"
#include "platform/com/ComError.h"
#include "platform/runtime/Exception.h"
#include "platform/ui/ApplicationObject.h"
#include "platform/ui/UserInterface.h"
#include "themes/ThemeMgr.h"
#include "windows/ControlTools.h"
#include "windows/LinkLabel.h"

namespace {

// The help context that both the Help link and the help key open.
constexpr int kHelpContextRulesPage = 30;
// Shown by Apply when processing is switched on but the job list is empty; the save is then
// refused.
constexpr char kNoRuleMessage[] =
    "If you want to process incoming e-mails, then you must add at least one job definition to the list.";

/// Runs a handler of the form: its failures are shown as the application shows them, the
/// silent abort is dropped; nothing leaves the Qt slot.
template <class F>
void Handle(F&& body)
{
    try {
        body();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // The abort is caught above, so only other standard exceptions reach the user here,
        // through their what() text.
        ShowAddInError(e.what());
    }
}

// The text of the E-Mail and Att columns of a job row.
QString YesNo(bool value)
{
    return value ? "yes" : "no";
}

TLinkLabel* MakeLink(const QString& text, const char* name, QWidget* parent)
{
    // The design's colour 0x804000 is blue-green-red: red 0x00, green 0x40, blue 0x80.
    auto* link = new TLinkLabel(text, QColor(0x00, 0x40, 0x80), parent);
    link->setObjectName(name);
    // Sized to its text so that PanelTopResize can right-align the links from their widths.
    link->adjustSize();
    return link;
}

/// A panel that reports its resizing, as the form's top panel does to lay out its bevels and
/// links.
class TResizingPanel final : public QWidget {
public:
    // onResize_ runs after every resize of the panel, the first layout included, so the bevels and
    // links are placed before the page is first seen.
    TResizingPanel(QWidget* parent, std::function<void()> onResize)
        : QWidget(parent), onResize_(std::move(onResize))
    {
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        onResize_();
    }

private:
    std::function<void()> onResize_;
};

// A horizontal sunken line; only its x, y and height matter at creation, because PanelTopResize
// sets its width.
QFrame* MakeBevel(const char* name, QWidget* parent)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

// A label with a fixed pixel size in Arial, drawn in the palette's Dark colour. adjustSize gives
// it the width that sizeHint later reads from its geometry.
QLabel* MakeTitle(const QString& text, const char* name, int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font("Arial");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, label->palette().color(QPalette::Dark));  // button shadows
    label->setPalette(palette);
    label->adjustSize();
    return label;
}

}  // namespace

// The order matters: ActiveFormCreate writes into widgets that BuildForm creates, and the handlers
// are connected before any row exists.
TQEL_OptionPage::TQEL_OptionPage(QWidget* parent)
    : QWidget(parent), FOptions(std::make_unique<TAutoOptions>())
{
    setObjectName("QEL_OptionPage");
    setWindowTitle("QEL_OptionPage");
    resize(440, 450);
    BuildForm();
    ConnectHandlers();
    // Created with the page as its Qt parent, so it is deleted together with the page.
    ThemeManager = new themes::TThemeManager(this);
    ThemeManager->setObjectName("ThemeManager");
    ThemeManager->Loaded();
    ActiveFormCreate();
}

TQEL_OptionPage::~TQEL_OptionPage() = default;

// At least 440 wide, or wide enough for the longer title plus 16 pixels; the height is fixed at
// 450. Example: a title whose right edge is at x 500 gives 516 x 450.
QSize TQEL_OptionPage::sizeHint() const
{
    const int titles = std::max(LabelTitel1->geometry().right(), LabelTitel2->geometry().right()) + 16;
    return {std::max(440, titles), 450};
}

// The top panel keeps its fixed height; the client panel takes all extra height through stretch
// factor 1.
void TQEL_OptionPage::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(BuildPanelTop());
    layout->addWidget(BuildPanelClient(), 1);
}

// Children are placed by fixed coordinates, not a layout. The links start at x 0 and get their
// real x from PanelTopResize.
QWidget* TQEL_OptionPage::BuildPanelTop()
{
    PanelTop = new TResizingPanel(this, [this] { PanelTopResize(); });
    PanelTop->setObjectName("PanelTop");
    // 105 pixels fit the titles, Bevel1 at y 68, the links at y 76 and Bevel2 at y 101.
    PanelTop->setFixedHeight(105);
    Image = new QLabel(PanelTop);
    Image->setObjectName("Image");
    Image->setGeometry(8, 10, 32, 32);
    LabelTitel1 = MakeTitle("Trovanta", "LabelTitel1", 27, true, PanelTop);
    LabelTitel1->move(48, 8);
    LabelTitel2 = MakeTitle("automatically save incoming e-mails and extract attachments", "LabelTitel2", 13,
                            false, PanelTop);
    LabelTitel2->move(50, 44);
    Bevel1 = MakeBevel("Bevel1", PanelTop);
    Bevel1->setGeometry(8, 68, 100, 2);
    LabelInfo = MakeLink("Info", "LabelInfo", PanelTop);
    LabelHelp = MakeLink("Help", "LabelHelp", PanelTop);
    LabelInfo->move(0, 76);
    LabelHelp->move(0, 76);
    Bevel2 = MakeBevel("Bevel2", PanelTop);
    Bevel2->setGeometry(8, 101, 100, 2);
    return PanelTop;
}

// The job list takes the stretch; the check box and the button row keep their natural heights.
QWidget* TQEL_OptionPage::BuildPanelClient()
{
    auto* panelClient = new QWidget(this);
    panelClient->setObjectName("PanelClient");
    auto* layout = new QVBoxLayout(panelClient);
    layout->setContentsMargins(8, 8, 8, 4);

    auto* panelActive = new QWidget(panelClient);
    panelActive->setObjectName("PanelActive");
    CheckActive = new QCheckBox("process incoming e-mails", panelActive);
    CheckActive->setObjectName("CheckActive");
    (new QVBoxLayout(panelActive))->addWidget(CheckActive);
    panelActive->layout()->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(panelActive);

    auto* panelListView = new QWidget(panelClient);
    panelListView->setObjectName("PanelListView");
    auto* listLayout = new QVBoxLayout(panelListView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    Label3 = new QLabel("Jobs to do:", panelListView);
    Label3->setObjectName("Label3");
    ListView = new QTreeWidget(panelListView);
    ListView->setObjectName("ListView");
    // The column order matches FillListItem: sender, recipient, subject, e-mail export and
    // attachments.
    ListView->setColumnCount(5);
    ListView->setHeaderLabels({"Sender", "Recipient", "Subject", "E-Mail", "Att"});
    // 75 pixels each, or what a larger desktop font needs for the whole heading.
    for (int column = 0; column < 4; ++column)
        ListView->header()->resizeSection(column, std::max(75, ListView->header()->sectionSizeHint(column)));
    // The headers take no clicks and rows stay in insertion order, so a row's index equals its
    // job's index in FOptions, which every handler relies on.
    ListView->header()->setSectionsClickable(false);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single selection keeps SelectedIndex to zero rows or one row.
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows change only through FillListItem, never by editing in place.
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setFocusPolicy(Qt::ClickFocus);  // no tab stop
    QPalette palette = ListView->palette();    // the selection stays visible without focus
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ListView->setPalette(palette);
    listLayout->addWidget(Label3);
    listLayout->addWidget(ListView, 1);
    layout->addWidget(panelListView, 1);
    layout->addWidget(BuildPanelBottom(panelClient));
    return panelClient;
}

// The buttons go left to right in creation order; the trailing stretch packs them to the left.
QWidget* TQEL_OptionPage::BuildPanelBottom(QWidget* parent)
{
    auto* panelBottom = new QWidget(parent);
    panelBottom->setObjectName("PanelBottom");
    auto* layout = new QHBoxLayout(panelBottom);
    layout->setContentsMargins(0, 8, 0, 0);
    const auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(text, panelBottom);
        b->setObjectName(name);
        layout->addWidget(b);
        return b;
    };
    ButtonAdd = button("Add...", "ButtonAdd");
    ButtonEdit = button("Edit...", "ButtonEdit");
    ButtonDelete = button("Remove", "ButtonDelete");
    ButtonUp = button("Up", "ButtonUp");
    ButtonDown = button("Down", "ButtonDown");
    layout->addStretch(1);
    return panelBottom;
}

// Every slot goes through Handle, so an exception from a handler becomes a message box instead of
// leaving the Qt slot. A double click on a row does the same as Edit....
void TQEL_OptionPage::ConnectHandlers()
{
    connect(CheckActive, &QCheckBox::clicked, this, [this] { Handle([this] { CheckActiveClick(); }); });
    connect(ButtonAdd, &QPushButton::clicked, this, [this] { Handle([this] { ButtonAddClick(); }); });
    connect(ButtonEdit, &QPushButton::clicked, this, [this] { Handle([this] { ButtonEditClick(); }); });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this,
            [this] { Handle([this] { ButtonEditClick(); }); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { Handle([this] { ButtonDeleteClick(); }); });
    connect(ButtonUp, &QPushButton::clicked, this, [this] { Handle([this] { ButtonUpClick(); }); });
    connect(ButtonDown, &QPushButton::clicked, this, [this] { Handle([this] { ButtonDownClick(); }); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this,
            [this] { Handle([this] { ListViewSelectItem(); }); });
    connect(LabelInfo, &TLinkLabel::clicked, this, [this] { Handle([this] { LabelInfoClick(); }); });
    connect(LabelHelp, &TLinkLabel::clicked, this, [this] { Handle([this] { LabelHelpClick(); }); });
    controls::ConnectHelpKey(this, [this] { Handle([this] { LabelHelpClick(); }); });
}

// Loads the saved rules and mirrors them into the check box and into the list, one row per job in
// job order. It then sets the buttons for the empty selection.
void TQEL_OptionPage::ActiveFormCreate()
{
    Image->setPixmap(ui::Application().Icon.pixmap(32, 32));
    try {
        FOptions->LoadFromRegistry(RegKeyAuto);
    } catch (const std::exception&) {
        FOptions->Clear();  // unreadable rules: processing off, no rules
    }
    CheckActive->setChecked(FOptions->Active);
    const TJobList& jobs = FOptions->Jobs();
    // Each new QTreeWidgetItem appends itself to ListView, so row i holds job i.
    for (int i = 0; i < jobs.Count(); ++i) FillListItem(*new QTreeWidgetItem(ListView), jobs.Jobs(i));
    UpdateButtons();
}

// Stretches both bevels so each side keeps Bevel1's x as its margin. Help is right-aligned, and
// Info sits 16 pixels to its left. Example: with a panel width of 432 and an offset of 8, the
// bevels are 416 wide. A 30-pixel Help goes to x 394, and a 24-pixel Info goes to x 354.
void TQEL_OptionPage::PanelTopResize()
{
    const int offset = Bevel1->x();
    Bevel1->resize(PanelTop->width() - 2 * offset, Bevel1->height());
    Bevel2->resize(Bevel1->width(), Bevel2->height());
    LabelHelp->move(PanelTop->width() - offset - LabelHelp->width(), LabelHelp->y());
    LabelInfo->move(LabelHelp->x() - 16 - LabelInfo->width(), LabelInfo->y());
}

// Once fetched, the page site is kept until SetControlClientSite clears it. Without a client site
// PageSite stays empty, and MarkDirty then does nothing.
void TQEL_OptionPage::GetPageSite()
{
    if (PageSite || !ControlClientSite) return;
    PageSite = ControlClientSite.As<outlook::IPropertyPageSite>();
}

// Notifies the site only on the change from clean to dirty; later edits before Apply send nothing.
// The flag is set before the call, so a failing notification raised by OleCheck still leaves the
// page dirty.
void TQEL_OptionPage::MarkDirty()
{
    if (!PageSite || DirtyFlag != outlook::VARIANT_FALSE) return;
    DirtyFlag = outlook::VARIANT_TRUE;
    OleCheck(PageSite->OnStatusChange());
}

void TQEL_OptionPage::FillListItem(QTreeWidgetItem& Item, const TJobOptions& Job) const
{
    Item.setText(0, QString::fromStdString(Job.Sender));
    for (int column = 1; column < 5; ++column) Item.setText(column, QString());
    Item.setText(1, QString::fromStdString(Job.Recipient));
    Item.setText(2, QString::fromStdString(Job.Subject));
    Item.setText(3, YesNo(Job.ExportEmails().Active));
    Item.setText(4, YesNo(Job.SaveAttachments().Active));
}

// The row index of the one selected row, or -1 when no row is selected.
int TQEL_OptionPage::SelectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    return selected.size() == 1 ? ListView->indexOfTopLevelItem(selected.front()) : -1;
}

// Up is disabled on the first row and Down on the last. Example: with three rows and row 2
// selected, Edit, Remove and Up are enabled and Down is disabled.
void TQEL_OptionPage::UpdateButtons()
{
    const int index = SelectedIndex();
    const bool one = index >= 0;
    ButtonAdd->setEnabled(true);
    ButtonEdit->setEnabled(one);
    ButtonDelete->setEnabled(one);
    ButtonUp->setEnabled(one && index > 0);
    ButtonDown->setEnabled(one && index < ListView->topLevelItemCount() - 1);
}

void TQEL_OptionPage::ListViewSelectItem()
{
    UpdateButtons();
}

// Precondition: Index names an existing row. Making the row current and selected fires
// itemSelectionChanged, and with it UpdateButtons.
void TQEL_OptionPage::ShowRow(int Index)
{
    QTreeWidgetItem* row = ListView->topLevelItem(Index);
    ListView->scrollToItem(row, QAbstractItemView::EnsureVisible);
    ListView->setCurrentItem(row);
    row->setSelected(true);
}

void TQEL_OptionPage::CheckActiveClick()
{
    GetPageSite();
    FOptions->Active = CheckActive->isChecked();
    MarkDirty();
}

void TQEL_OptionPage::ButtonAddClick()
{
    GetPageSite();
    const ui::ApplicationHandleGuard handle(this);
    TJobOptions rule;
    rule.Clear();
    // A cancelled editor leaves both FOptions and the list untouched.
    if (!EditRule(this, rule)) return;
    TJobList& jobs = FOptions->Jobs();
    // NewJob appends at the end. If Assign throws, that blank job is deleted again before the
    // exception goes on, so FOptions never holds a job without a row.
    TJobOptions& job = jobs.NewJob();
    try {
        job.Assign(rule);
    } catch (...) {
        jobs.Delete(jobs.Count() - 1);
        throw;
    }
    FillListItem(*new QTreeWidgetItem(ListView), job);
    // The new job is the last one, so its row is the last row.
    ShowRow(jobs.Count() - 1);
    MarkDirty();
    update();
}

void TQEL_OptionPage::ButtonEditClick()
{
    GetPageSite();
    const ui::ApplicationHandleGuard handle(this);
    const int index = SelectedIndex();
    if (index < 0) return;
    // The editor works on a copy, so a cancel leaves the job unchanged; the stored job is looked
    // up again by index after the dialog returns.
    TJobOptions rule = FOptions->Jobs().Jobs(index);
    if (!EditRule(this, rule)) return;
    TJobOptions& job = FOptions->Jobs().Jobs(index);
    job.Assign(rule);
    FillListItem(*ListView->topLevelItem(index), job);
    ShowRow(index);
    MarkDirty();
    update();
}

void TQEL_OptionPage::ButtonDeleteClick()
{
    GetPageSite();
    const int index = SelectedIndex();
    if (index < 0) return;
    // The job and its row are removed at the same index to stay in step; takeTopLevelItem hands
    // the item over, so it is deleted here.
    FOptions->Jobs().Delete(index);
    delete ListView->takeTopLevelItem(index);
    UpdateButtons();
    MarkDirty();
}

// Both indexes are checked against the job count before anything moves, so Up on the first row or
// Down on the last does nothing. With a Delta of one step, only the rows at index and target
// change, and both are refilled from their new jobs.
void TQEL_OptionPage::MoveSelected(int Delta)
{
    GetPageSite();
    const int index = SelectedIndex();
    const int target = index + Delta;
    if (index < 0 || target < 0 || target >= FOptions->Jobs().Count()) return;
    FOptions->Jobs().Move(index, target);
    FillListItem(*ListView->topLevelItem(index), FOptions->Jobs().Jobs(index));
    FillListItem(*ListView->topLevelItem(target), FOptions->Jobs().Jobs(target));
    // The selection follows the moved job to its new row.
    ShowRow(target);
    MarkDirty();
}

void TQEL_OptionPage::ButtonUpClick()
{
    MoveSelected(-1);
}

void TQEL_OptionPage::ButtonDownClick()
{
    MoveSelected(+1);
}

void TQEL_OptionPage::LabelInfoClick()
{
    const ui::ApplicationHandleGuard handle(this);
    // Owned by the dialog the page sits in: the page's theme manager takes over the windows
    // the page makes, and the about window paints its transparent labels itself.
    ShowAbout(window());
}

void TQEL_OptionPage::LabelHelpClick()
{
    const ui::ApplicationHandleGuard handle(this);
    ShowHelp(kHelpContextRulesPage);
}

// A null site also drops the cached PageSite, so MarkDirty stops notifying until a new site is set
// and GetPageSite runs again.
void TQEL_OptionPage::SetControlClientSite(ComPtr<ui::IOleClientSite> Site)
{
    ControlClientSite = std::move(Site);
    if (!ControlClientSite) PageSite.Reset();
}

// Reports no help file and context 0; either out-pointer may be null.
HRESULT TQEL_OptionPage::GetPageInfo(std::string* HelpFile, std::int32_t* HelpContext) noexcept
{
    if (HelpFile) HelpFile->clear();
    if (HelpContext) *HelpContext = 0;
    return S_OK;
}

// Reports VARIANT_TRUE after the first change and VARIANT_FALSE again after a successful Apply.
HRESULT TQEL_OptionPage::Dirty(std::int16_t* Value) const noexcept
{
    if (!Value) return E_POINTER;
    *Value = DirtyFlag;
    return S_OK;
}

// Refuses an active configuration without jobs and reports a failed save, each with a message box
// and E_UNEXPECTED; the page stays dirty then. Only a successful save clears DirtyFlag. The outer
// catch keeps every exception inside the COM call.
HRESULT TQEL_OptionPage::Apply() noexcept
{
    try {
        const ui::ApplicationHandleGuard handle(this);
        if (FOptions->Active && FOptions->Jobs().Count() == 0) {
            ui::ShowMessage(nullptr, kNoRuleMessage, kAddInTitle, ui::MsgIcon::Error);
            return E_UNEXPECTED;
        }
        try {
            FOptions->SaveToRegistry(RegKeyAuto);
        } catch (const std::exception& e) {
            ui::ShowMessage(nullptr, e.what(), kAddInTitle, ui::MsgIcon::Error);
            return E_UNEXPECTED;
        }
        DirtyFlag = outlook::VARIANT_FALSE;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
