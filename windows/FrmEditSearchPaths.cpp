/*
 * Edits the list of search paths, each line "<original>=<new>", as a two-column list.
 * EditSearchPaths copies the caller's list into the form, Execute splits each line into a row, and
 * the buttons add, edit, remove and reorder rows, with TFormEditSearchPath editing one pair at a
 * time. OK joins the rows back into lines, and the caller's list is replaced only when the dialog
 * is accepted. Each cell keeps the folder's bytes under kFolderBytesRole beside the shown text,
 * and every read goes through those bytes, so folders that are not UTF-8 survive editing and
 * reordering.
 */
#include "windows/FrmEditSearchPaths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "jobs/FileTools.h"
#include "platform/ui/ApplicationObject.h"
#include "windows/ControlTools.h"
#include "windows/FrmEditSearchPath.h"
#include "windows/JAMDialogs.h"
#include "windows/PathBytes.h"
#include "windows/SlotGuard.h"

namespace {

constexpr int kHelpContext = 40;
// Starting width of each of the two columns, in pixels.
constexpr int kColumnWidth = 200;

/// The role of a row's cell that holds the bytes of the folder it shows.
constexpr int kFolderBytesRole = Qt::UserRole;

/// The bytes of the folder in `Column` of a row, which need not be UTF-8 (a Latin-1 tree).
std::string RowFolder(const QTreeWidgetItem* Item, int Column)
{
    return PathFromBytes(Item->data(Column, kFolderBytesRole).toByteArray());
}

/// Shows `Folder` in `Column` with "?" for each byte that is no UTF-8 and keeps its bytes.
void SetRowFolder(QTreeWidgetItem* Item, int Column, const std::string& Folder)
{
    Item->setText(Column, ShownPathText(Folder));
    // The text is only for display; RowFolder reads this role back, never the text.
    Item->setData(Column, kFolderBytesRole, PathBytes(Folder));
}

void CopyLines(const TStringList& from, TStringList& to)
{
    // The target is emptied first, so it ends as an exact copy in the same order.
    to.Clear();
    for (const std::string& line : from) to.Add(line);
}

}  // namespace

TFormEditSearchPaths::TFormEditSearchPaths(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormEditSearchPaths"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 0);
    layout->addLayout(body, 1);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({QStringLiteral("Original root path"), QStringLiteral("also search here")});
    ListView->setColumnWidth(0, kColumnWidth);
    ListView->setColumnWidth(1, kColumnWidth);
    ListView->header()->setSectionsClickable(false);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows cannot be edited in place; every change goes through the pair editor or the buttons.
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setAllColumnsShowFocus(true);
    body->addWidget(ListView, 1);
    // The button states follow every change of selection.
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TFormEditSearchPaths::UpdateButtons);

    FButtonColumn = new QVBoxLayout;
    body->addLayout(FButtonColumn);
    ButtonUp = AddButton("ButtonUp", "Up", &TFormEditSearchPaths::ButtonUpClick);
    ButtonDown = AddButton("ButtonDown", "Down", &TFormEditSearchPaths::ButtonDownClick);
    ButtonEdit = AddButton("ButtonEdit", "Edit...", &TFormEditSearchPaths::ButtonEditClick);
    ButtonRemove = AddButton("ButtonRemove", "Remove", &TFormEditSearchPaths::ButtonRemoveClick);
    // The Add button is not kept: it stays enabled whatever is selected.
    AddButton("ButtonAdd", "Add...", &TFormEditSearchPaths::ButtonAddClick);
    FButtonColumn->addStretch(1);
    AddButton("ButtonOK", "OK", &TFormEditSearchPaths::ButtonOKClick)->setDefault(true);
    AddButton("ButtonCancel", "Cancel", &TFormEditSearchPaths::reject);
    AddButton("ButtonHelp", "Help", &TFormEditSearchPaths::ButtonHelpClick);
    controls::ConnectHelpKey(this, [this] { ButtonHelpClick(); });

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(statusBar);
    resize(560, 300);
}

QPushButton* TFormEditSearchPaths::AddButton(const char* Name, const char* Caption,
                                             void (TFormEditSearchPaths::*Click)())
{
    auto* button = new QPushButton(QString::fromLatin1(Caption), this);
    button->setObjectName(QString::fromLatin1(Name));
    // Only OK is the default button, so Enter accepts the dialog whichever side button has the
    // focus.
    button->setAutoDefault(false);
    FButtonColumn->addWidget(button);
    connect(button, &QPushButton::clicked, this, Click);
    return button;
}

bool TFormEditSearchPaths::Execute()
{
    setWindowIcon(ui::ApplicationIcon());
    setWindowTitle(QStringLiteral("Trovanta - Edit search paths"));
    FillList();
    UpdateButtons();
    CenterDialogWindow(this);
    return exec() == QDialog::Accepted;
}

void TFormEditSearchPaths::reject()
{
    done(2);
}

void TFormEditSearchPaths::FillList()
{
    // Repainting is held back while all rows are rebuilt and switched on again once.
    ListView->setUpdatesEnabled(false);
    ListView->clear();
    for (const std::string& line : FSearchPaths) {
        // The original root ends at the first "="; a line without one is all original root.
        const std::size_t equals = line.find('=');
        // Traced: "/old=/new" gives "/old" and "/new"; "/a=b=c" gives "/a" and "b=c"; "/old" gives
        // "/old" and an empty new root.
        const std::string orgPath = line.substr(0, equals);
        const std::string newPath = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        SetRow(new QTreeWidgetItem(ListView), orgPath, newPath);
    }
    ListView->setUpdatesEnabled(true);
}

void TFormEditSearchPaths::SetRow(QTreeWidgetItem* Item, const std::string& OrgPath,
                                  const std::string& NewPath)
{
    SetRowFolder(Item, 0, OrgPath);
    SetRowFolder(Item, 1, NewPath);
}

int TFormEditSearchPaths::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    // -1 when nothing is selected; topLevelItem(-1) gives null, which the callers check.
    return selected.isEmpty() ? -1 : ListView->indexOfTopLevelItem(selected.front());
}

void TFormEditSearchPaths::SelectRow(int Row)
{
    QTreeWidgetItem* item = ListView->topLevelItem(Row);
    // An index out of range selects nothing.
    if (item == nullptr) return;
    ListView->scrollToItem(item);
    ListView->setCurrentItem(item);
    item->setSelected(true);
}

void TFormEditSearchPaths::UpdateButtons()
{
    const int row = SelectedRow();
    const bool selected = row >= 0;
    ButtonEdit->setEnabled(selected);
    ButtonRemove->setEnabled(selected);
    ButtonUp->setEnabled(selected && row > 0);
    // With three rows and row 2 selected, Up is enabled and Down is not; with row 0 selected it is
    // the other way round.
    ButtonDown->setEnabled(selected && row < ListView->topLevelItemCount() - 1);
}

bool TFormEditSearchPaths::EditPair(const char* Caption, std::string& OrgPath, std::string& NewPath)
{
    TFormEditSearchPath editor(this);
    editor.setWindowTitle(QString::fromLatin1(Caption));
    editor.SetOrgPath(OrgPath);
    editor.SetNewPath(NewPath);
    // On cancel the caller's strings are left as they were.
    if (!editor.Execute()) return false;
    OrgPath = editor.OrgPath();
    NewPath = editor.NewPath();
    return true;
}

void TFormEditSearchPaths::ButtonAddClick()
{
    Guarded(this, [this] {
        const int selected = SelectedRow();
        // The new row goes above the selected one (selected row 1: the new row becomes 1 and the
        // old one 2), or at the end when nothing is selected.
        const int index = selected >= 0 ? selected : ListView->topLevelItemCount();
        // The original root starts as DefaultOrgPath, the new root empty.
        std::string orgPath = DefaultOrgPath;
        std::string newPath;
        if (!EditPair("New search path", orgPath, newPath)) return;
        auto* item = new QTreeWidgetItem;
        SetRow(item, orgPath, newPath);
        ListView->insertTopLevelItem(index, item);
        SelectRow(index);
    });
}

void TFormEditSearchPaths::ButtonEditClick()
{
    Guarded(this, [this] {
        QTreeWidgetItem* item = ListView->topLevelItem(SelectedRow());
        // Also reached when nothing is selected, since SelectedRow then gives -1.
        if (item == nullptr) return;
        std::string orgPath = RowFolder(item, 0);
        std::string newPath = RowFolder(item, 1);
        if (EditPair("Edit search path", orgPath, newPath)) SetRow(item, orgPath, newPath);
    });
}

void TFormEditSearchPaths::ButtonRemoveClick()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // takeTopLevelItem only unlinks the row; delete frees it.
    delete ListView->takeTopLevelItem(row);
    const int count = ListView->topLevelItemCount();
    // The row that moved into the removed place is selected, or the new last row: removing row 2
    // of 3 selects row 1.
    if (count > 0) SelectRow(row < count ? row : count - 1);
    // The buttons are updated here for the new selection, which includes the empty list.
    UpdateButtons();
}

void TFormEditSearchPaths::SwapWithRow(int Row, int Other)
{
    QTreeWidgetItem* item = ListView->topLevelItem(Row);
    QTreeWidgetItem* neighbour = ListView->topLevelItem(Other);
    if (item == nullptr || neighbour == nullptr) return;
    const std::string orgPath = RowFolder(item, 0);
    const std::string newPath = RowFolder(item, 1);
    // Only the contents of the two rows are swapped; the items stay in place and the selection
    // follows the moved pair to Other.
    SetRow(item, RowFolder(neighbour, 0), RowFolder(neighbour, 1));
    SetRow(neighbour, orgPath, newPath);
    SelectRow(Other);
}

void TFormEditSearchPaths::ButtonUpClick()
{
    const int row = SelectedRow();
    if (row > 0) SwapWithRow(row, row - 1);
}

void TFormEditSearchPaths::ButtonDownClick()
{
    const int row = SelectedRow();
    // The last row cannot move down.
    if (row >= 0 && row < ListView->topLevelItemCount() - 1) SwapWithRow(row, row + 1);
}

void TFormEditSearchPaths::ButtonOKClick()
{
    Guarded(this, [this] {
        FSearchPaths.Clear();
        for (int row = 0; row < ListView->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = ListView->topLevelItem(row);
            // Every row is written with "=", even with an empty new root: a loaded line "/old"
            // comes back as "/old=".
            FSearchPaths.Add(RowFolder(item, 0) + '=' + RowFolder(item, 1));
        }
        accept();
    });
}

void TFormEditSearchPaths::ButtonHelpClick()
{
    Guarded(this, [] { ShowHelp(kHelpContext); });
}

bool EditSearchPaths(QWidget* Owner, const std::string& DefaultOrgPath, TSearchPathList& List)
{
    TFormEditSearchPaths form(Owner);
    form.SetDefaultOrgPath(DefaultOrgPath);
    CopyLines(List, form.SearchPaths());
    // The caller's list is replaced only when the dialog is accepted.
    if (!form.Execute()) return false;
    CopyLines(form.SearchPaths(), List);
    return true;
}
