// The controls of the main job window and how they are laid out. The window has the size it
// was designed with unless the desktop's font needs more: then it grows, and every control
// keeps its text whole.

#include "windows/FrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "windows/ControlTools.h"
#include "windows/LinkLabel.h"
#include "windows/SlotGuard.h"

namespace {

// Designed client size; FitToCaptions uses it as the least size of the window.
constexpr int kClientWidth = 665;
constexpr int kClientHeight = 532;
// PanelTop gets two pixels less than this.
constexpr int kTopPanelHeight = 89;

/// The links of the window: a dark blue (the colour value 0x804000 is blue-green-red).
const QColor kLinkColour(0x00, 0x40, 0x80);
/// The captions of the group boxes: teal and bold.
const QColor kGroupCaptionColour(0x00, 0x80, 0x80);

// The action check boxes stand in two columns of five rows, 32 pixels apart, each with its
// "Edit..." button to the right; the designed widths are the least they get.
constexpr int kActionRowHeight = 32;
// Least width of each box in ActionBoxes, which ReserveEmphasis raises when the emphasised caption
// needs more.
constexpr int kCheckWidth = 212;
// Least width of every "Edit..." button and of Start and Cancel.
constexpr int kButtonWidth = 75;
// Least width of Reset, Load and Save.
constexpr int kBottomButtonWidth = 80;

// Naming and returning the same pointer lets each control be created and named in one expression.
template <class W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

QFrame* NewBevel(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* bevel = Named(new QFrame(parent), name);
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

QPushButton* NewButton(QWidget* parent, const char* caption, const char* name, int leastWidth)
{
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    button->setMinimumWidth(leastWidth);
    return button;
}

/// A group box whose caption is teal and bold while its contents keep the normal font and
/// colours; the contents go on the returned panel, which fills the group.
QWidget* NewGroupPanel(QWidget* parent, const char* caption, const char* groupName, const char* panelName)
{
    auto* group = Named(new QGroupBox(QString::fromUtf8(caption), parent), groupName);
    // The normal font and colours are taken before the group is changed, so the panel can be given
    // them back.
    const QFont normalFont = group->font();
    const QPalette normalColours = group->palette();
    QFont bold = normalFont;
    bold.setBold(true);
    group->setFont(bold);
    QPalette teal = normalColours;
    teal.setColor(QPalette::WindowText, kGroupCaptionColour);
    group->setPalette(teal);

    auto* panel = Named(new QWidget(group), panelName);
    QFont plain = normalFont;
    plain.setBold(false);
    panel->setFont(plain);
    QPalette plainColours = normalColours;
    // The panel sets its text colour itself, so it does not inherit the group's teal.
    plainColours.setColor(QPalette::WindowText, normalColours.color(QPalette::WindowText));
    panel->setPalette(plainColours);
    // The group's only child in its layout is the panel; callers give the panel its own layout.
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(panel);
    return panel;
}

/// The caption of `box` shown bold and underlined, as a ticked action is, still fits.
void ReserveEmphasis(QAbstractButton* box, int leastWidth)
{
    QFont emphasised = box->font();
    emphasised.setBold(true);
    emphasised.setUnderline(true);
    const QString text = box->text();
    // Width the bold, underlined caption needs beyond the plain one: plain 100, emphasised 112
    // gives 12, so a size hint of 120 yields a least width of max(leastWidth, 134).
    const int extra =
        QFontMetrics(emphasised).horizontalAdvance(text) - box->fontMetrics().horizontalAdvance(text);
    box->setMinimumWidth(std::max(leastWidth, box->sizeHint().width() + std::max(extra, 0) + 2));
}

}  // namespace

TFormMain::TFormMain(QWidget* Owner)
    : QDialog(Owner),
      OptionsCopy(std::make_unique<TManualOptions>()),
      ErrorLines(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    OpenDialog.Title = "Load settings from a file";
    OpenDialog.Filter = "Definition files (*.qef)|*.qef|All files (*.*)|*.*";
    OpenDialog.FileMustExist = false;  // a bare name gets ".qef" after the dialog
    SaveDialog.Title = "Save settings to a file";
    SaveDialog.Filter = OpenDialog.Filter;
    SaveDialog.OverwritePrompt = true;
    // A name typed without an extension gets ".qef" before the overwrite question, so the
    // question is asked about the file that is then written.
    SaveDialog.DefaultExt = "qef";

    // Controls must exist before they are connected, and all of them before FitToCaptions measures
    // the window.
    CreateControls();
    ConnectControls();
    FitToCaptions();
    // The source controls start in the state that matches the selected radio button.
    Updating = true;
    RadioSelectedOrFolderClick();
    Updating = false;
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No margins or spacing, so the top panel, bevel and bottom panel reach the window's edges.
    layout->setSpacing(0);
    CreateTopPanel();
    layout->addWidget(PanelTop);
    Bevel4 = NewBevel(this, "Bevel4", QFrame::HLine);
    layout->addWidget(Bevel4);
    layout->addLayout(CreateLinks());
    CreateSourceGroup();
    CreateActionGroup();
    for (QWidget* panel : {Panel1, Panel2}) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(8, 4, 8, 4);
        // The row holds the group box, the panel's parent, not the panel, so the whole frame gets
        // the 8- and 4-pixel margins.
        row->addWidget(panel->parentWidget());
        layout->addLayout(row);
    }
    // Spare height collects here, which keeps the bottom panel and status bar at the bottom of the
    // window.
    layout->addStretch(1);
    CreateBottomPanel();
    layout->addWidget(PanelBottom);
    CreateStatusBar();
    layout->addWidget(StatusBar);
}

void TFormMain::CreateTopPanel()
{
    PanelTop = Named(new QFrame(this), "PanelTop");
    PanelTop->setFixedHeight(kTopPanelHeight - 2);
    PanelTop->setAutoFillBackground(true);
    QPalette windowColour = PanelTop->palette();
    // The top panel is filled with the Base colour, the colour of input fields, instead of the
    // window colour.
    windowColour.setColor(QPalette::Window, windowColour.color(QPalette::Base));
    PanelTop->setPalette(windowColour);

    Image1 = Named(new QLabel(PanelTop), "Image1");
    Image1->setFixedSize(32, 32);

    LabelTitle = Named(new QLabel(QStringLiteral("Trovanta "), PanelTop), "LabelTitle");
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(27);
    titleFont.setBold(true);
    LabelTitle->setFont(titleFont);
    QPalette shadow = LabelTitle->palette();
    // The title is drawn in the palette's Dark colour.
    shadow.setColor(QPalette::WindowText, shadow.color(QPalette::Dark));
    LabelTitle->setPalette(shadow);
    BevelTitle = NewBevel(PanelTop, "BevelTitle", QFrame::HLine);

    auto* layout = new QGridLayout(PanelTop);
    layout->setContentsMargins(8, 16, 8, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(2);
    // The image spans rows 0 to 2 at the top, left of the title and its bevel.
    layout->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    // The empty row 0 is at least 13 pixels tall and pushes the title down.
    layout->setRowMinimumHeight(0, 13);
    layout->addWidget(LabelTitle, 1, 1);
    layout->addWidget(BevelTitle, 2, 1, Qt::AlignTop);
    // Row 3 takes the spare height and column 1 the spare width, so the title bevel runs to the
    // right edge.
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);
}

QHBoxLayout* TFormMain::CreateLinks()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 0);
    row->setSpacing(12);
    // The stretch comes first, so the links sit at the right end of the row.
    row->addStretch(1);
    const auto link = [this, row](const char* caption, const char* name) {
        auto* label = Named(new TLinkLabel(QString::fromUtf8(caption), kLinkColour, this), name);
        row->addWidget(label);
        return label;
    };
    LabelSendOptions = link("Send options", "LabelSendOptions");
    LabelInfo = link("Info", "LabelInfo");
    LabelHelp = link("Help", "LabelHelp");
    return row;
}

void TFormMain::CreateSourceGroup()
{
    Panel1 = NewGroupPanel(this, " E-mails to process ", "GroupBox1", "Panel1");
    RadioSelected = Named(new QRadioButton(QStringLiteral("Selected"), Panel1), "RadioSelected");
    RadioFolder = Named(new QRadioButton(QStringLiteral("Outlook folder"), Panel1), "RadioFolder");

    EditFoldername = Named(new QLineEdit(Panel1), "EditFoldername");
    EditFoldername->setReadOnly(true);
    // The folder name can be neither typed nor tabbed into, and its background matches the window,
    // not an input field.
    EditFoldername->setFocusPolicy(Qt::NoFocus);
    QPalette parentColour = EditFoldername->palette();
    parentColour.setColor(QPalette::Base, parentColour.color(QPalette::Window));
    EditFoldername->setPalette(parentColour);
    ButtonPickFolder = Named(new QPushButton(QStringLiteral("..."), Panel1), "ButtonPickFolder");
    ButtonPickFolder->setMinimumSize(17, 25);
    // The "..." button is at most its text plus 10 pixels wide.
    ButtonPickFolder->setMaximumWidth(
        ButtonPickFolder->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 10);
    CheckInclSubfolders =
        Named(new QCheckBox(QStringLiteral("include subfolders"), Panel1), "CheckInclSubfolders");

    CheckUseFilter = Named(new QCheckBox(Panel1), "CheckUseFilter");
    ButtonFilter = NewButton(Panel1, "Edit...", "ButtonFilter", kButtonWidth);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(6);
    grid->addWidget(RadioSelected, 0, 0);
    grid->addWidget(RadioFolder, 1, 0);
    grid->addWidget(EditFoldername, 1, 1);
    grid->addWidget(ButtonPickFolder, 1, 2);
    // Column 3 holds nothing but keeps 40 pixels free at the right.
    grid->setColumnMinimumWidth(3, 40);
    grid->addWidget(CheckInclSubfolders, 2, 1);
    grid->addWidget(NewBevel(Panel1, "Bevel1", QFrame::HLine), 3, 0, 1, 4);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(CheckUseFilter);
    filterRow->addWidget(ButtonFilter);
    filterRow->addStretch(1);
    grid->addLayout(filterRow, 4, 0, 1, 4);
    // Column 1, with the folder name, takes all spare width.
    grid->setColumnStretch(1, 1);
}

QCheckBox* TFormMain::NewActionCheck(QWidget* parent, const char* name, int column, int row)
{
    auto* box = Named(new QCheckBox(parent), name);
    // Each action column uses three grid columns: column 0 uses grid columns 0 and 1, column 1
    // uses 3 and 4, and grid column 2 holds the dividing bevel. The parent must already have a
    // QGridLayout.
    static_cast<QGridLayout*>(parent->layout())->addWidget(box, row, column * 3);
    return box;
}

QPushButton* TFormMain::NewEditButton(QWidget* parent, const char* name, int column, int row)
{
    QPushButton* button = NewButton(parent, "Edit...", name, kButtonWidth);
    // The button sits left in its column, right beside its check box.
    static_cast<QGridLayout*>(parent->layout())->addWidget(button, row, column * 3 + 1, Qt::AlignLeft);
    return button;
}

void TFormMain::CreateActionGroup()
{
    Panel2 = NewGroupPanel(this, " What to do with these e-mails  ", "GroupBox2", "Panel2");
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(12);
    for (int row = 0; row < 5; ++row) grid->setRowMinimumHeight(row, kActionRowHeight);
    CheckCopyEmails1 = NewActionCheck(Panel2, "CheckCopyEmails1", 0, 0);
    CheckExportEmails = NewActionCheck(Panel2, "CheckExportEmails", 0, 1);
    CheckReimport = NewActionCheck(Panel2, "CheckReimport", 0, 2);
    CheckSaveAtts = NewActionCheck(Panel2, "CheckSaveAtts", 0, 3);
    CheckDeleteAtts = NewActionCheck(Panel2, "CheckDeleteAtts", 0, 4);
    CheckSetRead = NewActionCheck(Panel2, "CheckSetRead", 1, 0);
    CheckSetUnRead = NewActionCheck(Panel2, "CheckSetUnRead", 1, 1);
    CheckCopyEmails2 = NewActionCheck(Panel2, "CheckCopyEmails2", 1, 2);
    CheckMoveEmails = NewActionCheck(Panel2, "CheckMoveEmails", 1, 3);
    CheckDeleteEmails = NewActionCheck(Panel2, "CheckDeleteEmails", 1, 4);

    // Reimport, SetRead and SetUnRead have no "Edit..." button; their rows hold the check box
    // alone.
    ButtonCopyEmails1 = NewEditButton(Panel2, "ButtonCopyEmails1", 0, 0);
    ButtonExportEmails = NewEditButton(Panel2, "ButtonExportEmails", 0, 1);
    ButtonSaveAtts = NewEditButton(Panel2, "ButtonSaveAtts", 0, 3);
    ButtonDeleteAtts = NewEditButton(Panel2, "ButtonDeleteAtts", 0, 4);
    ButtonCopyEmails2 = NewEditButton(Panel2, "ButtonCopyEmails2", 1, 2);
    ButtonMoveEmails = NewEditButton(Panel2, "ButtonMoveEmails", 1, 3);
    ButtonDeleteEmails = NewEditButton(Panel2, "ButtonDeleteEmails", 1, 4);

    grid->addWidget(NewBevel(Panel2, "Bevel2", QFrame::VLine), 0, 2, 5, 1);
    // Columns 1 and 4, holding the buttons, share the spare width equally.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
}

void TFormMain::CreateStatusBar()
{
    StatusBar = Named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // The first two panels are fixed at 150 pixels each; the third starts at 50 and grows.
    constexpr int widths[3] = {150, 150, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i + 1));
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        // The last panel takes what is left of the bar, as wide as the action texts need.
        if (i < 2) StatusPanels[i]->setMaximumWidth(widths[i]);
        StatusBar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    StatusBar->setMinimumHeight(24);
}

void TFormMain::CreateBottomPanel()
{
    PanelBottom = Named(new QWidget(this), "PanelBottom");
    auto* row = new QHBoxLayout(PanelBottom);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    const auto button = [this, row](const char* caption, const char* name, int leastWidth) {
        QPushButton* made = NewButton(PanelBottom, caption, name, leastWidth);
        row->addWidget(made);
        return made;
    };
    ButtonReset = button("Reset", "ButtonReset", kBottomButtonWidth);
    ButtonLoad = button("Load def...", "ButtonLoad", kBottomButtonWidth);
    ButtonSave = button("Save def...", "ButtonSave", kBottomButtonWidth);
    row->addStretch(1);

    // The text stands left of the box: laid out right to left, the box is at the right end.
    CheckRememberSettings = Named(new QCheckBox(QStringLiteral("remember these settings:"), PanelBottom),
                                  "CheckRememberSettings");
    CheckRememberSettings->setLayoutDirection(Qt::RightToLeft);
    row->addWidget(CheckRememberSettings);
    row->addSpacing(4);

    ButtonStart = button("Start", "ButtonStart", kButtonWidth);
    // Start is the default button, so Enter starts unless the focus is on another push button.
    ButtonStart->setDefault(true);
    ButtonCancel = button("Cancel", "ButtonCancel", kButtonWidth);
}

void TFormMain::FitToCaptions()
{
    // A ticked action or source is shown bold and underlined: its box has room for that.
    for (QAbstractButton* box : ActionBoxes()) ReserveEmphasis(box, kCheckWidth);
    // Least width 0: the radio buttons get only what the emphasised caption needs.
    ReserveEmphasis(RadioSelected, 0);
    ReserveEmphasis(RadioFolder, 0);
    // The new least widths reach the window's layout only when every layout on the way is
    // computed again.
    for (QWidget* control : findChildren<QWidget*>()) control->updateGeometry();
    for (QLayout* inner : findChildren<QLayout*>()) inner->invalidate();
    // Activating computes the layout at once, so totalMinimumSize below reflects the new widths.
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    // Traced: a need of 700 by 540 gives a fixed 700 by 540; a need of 600 by 500 gives the
    // designed 665 by 532. The window cannot be resized after this.
    setFixedSize(std::max(kClientWidth, needed.width()), std::max(kClientHeight, needed.height()));
}

std::vector<QAbstractButton*> TFormMain::ActionBoxes() const
{
    // Besides the ten actions the list holds CheckUseFilter, so all eleven boxes get at least
    // kCheckWidth and room for the emphasised caption.
    return {CheckUseFilter,   CheckCopyEmails1, CheckExportEmails, CheckReimport,
            CheckSaveAtts,    CheckDeleteAtts,  CheckSetRead,      CheckSetUnRead,
            CheckCopyEmails2, CheckMoveEmails,  CheckDeleteEmails};
}

void TFormMain::Handle(void (TFormMain::*Handler)())
{
    // Every handler of the window runs through Guarded with this window, so all of them are
    // handled the same way.
    Guarded(this, [this, Handler] { (this->*Handler)(); });
}

void TFormMain::ConnectControls()
{
    const auto onClick = [this](QAbstractButton* control, void (TFormMain::*Handler)()) {
        // clicked comes from the user or click(), not from setChecked in code, unlike the toggled
        // used for the check boxes.
        connect(control, &QAbstractButton::clicked, this, [this, Handler] { Handle(Handler); });
    };
    const auto onLink = [this](TLinkLabel* link, void (TFormMain::*Handler)()) {
        connect(link, &TLinkLabel::clicked, this, [this, Handler] { Handle(Handler); });
    };
    onClick(ButtonReset, &TFormMain::ButtonResetClick);
    onClick(ButtonLoad, &TFormMain::ButtonLoadClick);
    onClick(ButtonSave, &TFormMain::ButtonSaveClick);
    onClick(ButtonStart, &TFormMain::ButtonStartClick);
    onClick(ButtonCancel, &TFormMain::ButtonCancelClick);
    onClick(ButtonPickFolder, &TFormMain::ButtonPickFolderClick);
    onLink(LabelSendOptions, &TFormMain::LabelSendOptionsClick);
    onLink(LabelInfo, &TFormMain::LabelInfoClick);
    onLink(LabelHelp, &TFormMain::LabelHelpClick);
    controls::ConnectHelpKey(this, [this] { Handle(&TFormMain::LabelHelpClick); });
    // Both radio buttons share one handler; it runs for the one that becomes selected.
    for (QRadioButton* radio : {RadioSelected, RadioFolder}) {
        // Switching radios emits toggled on both, once unchecked and once checked; testing checked
        // makes the handler run once per switch.
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) Handle(&TFormMain::RadioSelectedOrFolderClick);
        });
    }
    ConnectActionChecks();
    ConnectEditButtons();
}

void TFormMain::ConnectActionChecks()
{
    // A check box's handler runs whenever its state changes, by the user or by the program.
    const auto onToggle = [this](QCheckBox* box, void (TFormMain::*Handler)()) {
        // The toggled state is dropped: each handler reads its box itself.
        connect(box, &QCheckBox::toggled, this, [this, Handler] { Handle(Handler); });
    };
    onToggle(CheckUseFilter, &TFormMain::CheckUseFilterClick);
    onToggle(CheckCopyEmails1, &TFormMain::CheckCopyEmails1Click);
    onToggle(CheckExportEmails, &TFormMain::CheckExportEmailsClick);
    onToggle(CheckReimport, &TFormMain::CheckReimportClick);
    onToggle(CheckSaveAtts, &TFormMain::CheckSaveAttsClick);
    onToggle(CheckDeleteAtts, &TFormMain::CheckDeleteAttsClick);
    onToggle(CheckSetRead, &TFormMain::CheckSetReadClick);
    onToggle(CheckSetUnRead, &TFormMain::CheckSetUnReadClick);
    onToggle(CheckCopyEmails2, &TFormMain::CheckCopyEmails2Click);
    onToggle(CheckMoveEmails, &TFormMain::CheckMoveEmailsClick);
    onToggle(CheckDeleteEmails, &TFormMain::CheckDeleteEmailsClick);
}

void TFormMain::ConnectEditButtons()
{
    const auto onClick = [this](QPushButton* button, void (TFormMain::*Handler)()) {
        connect(button, &QPushButton::clicked, this, [this, Handler] { Handle(Handler); });
    };
    onClick(ButtonFilter, &TFormMain::ButtonFilterClick);
    onClick(ButtonCopyEmails1, &TFormMain::ButtonCopyEmails1Click);
    onClick(ButtonExportEmails, &TFormMain::ButtonExportEmailsClick);
    onClick(ButtonSaveAtts, &TFormMain::ButtonSaveAttsClick);
    onClick(ButtonDeleteAtts, &TFormMain::ButtonDeleteAttsClick);
    onClick(ButtonCopyEmails2, &TFormMain::ButtonCopyEmails2Click);
    onClick(ButtonMoveEmails, &TFormMain::ButtonMoveEmailsClick);
    onClick(ButtonDeleteEmails, &TFormMain::ButtonDeleteEmailsClick);
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        // Ignoring the event keeps the window open when FormCloseQuery refuses.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormMain::reject()
{
    // Escape and every other reject run ButtonCancelClick through Handle instead of closing the
    // window directly; whether it closes is up to that handler.
    Handle(&TFormMain::ButtonCancelClick);
}
