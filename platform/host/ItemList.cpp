/*
 * Keeps the widget's top-level rows in step with a folder's items, with items_ holding the item of
 * row i at index i. ShowFolder rebuilds every row. Update first drops the rows whose items left
 * the folder, then inserts rows for new items at their places. When the kept rows are out of the
 * folder's order, Update rebuilds all rows and selects again the items that were selected. Both
 * entry points block the widget's signals while rows change.
 */
#include "platform/host/ItemList.h"

#include <QHeaderView>

#include <memory>

#include "platform/runtime/DateTime.h"

namespace host {

namespace {

using outlook::IOutlookItem;

// The display name, or the address when the name is empty.
QString FromText(IOutlookItem& item)
{
    const std::string name = item.SenderName();
    return QString::fromStdString(name.empty() ? item.SenderEmailAddress() : name);
}

// The collection is indexed from 1 to Count inclusive; the vector keeps the folder's order.
std::vector<ComPtr<IOutlookItem>> ItemsOf(outlook::IMAPIFolder& folder)
{
    const auto items = folder.Items();
    const int count = items->Count();
    std::vector<ComPtr<IOutlookItem>> all;
    all.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) all.push_back(items->Item(i));
    return all;
}

/// The item objects of a folder are one per message while anyone holds them, so the rows'
/// items are found again among the folder's items by their address.
std::unordered_set<const IOutlookItem*> SetOf(const std::vector<ComPtr<IOutlookItem>>& items)
{
    std::unordered_set<const IOutlookItem*> set;
    set.reserve(items.size());
    for (const auto& item : items) set.insert(item.Get());
    return set;
}

}  // namespace

ItemList::ItemList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("ItemList");
    setColumnCount(3);
    setHeaderLabels({"From", "Subject", "Received"});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    header()->resizeSection(0, 180);
    header()->resizeSection(1, 320);
}

void ItemList::ShowFolder(const ComPtr<outlook::IMAPIFolder>& folder)
{
    // While rows are cleared and inserted, the widget emits no signals, so a rebuild triggers no
    // selection handling.
    const QSignalBlocker block(this);
    ReplaceRows(folder ? ItemsOf(*folder) : Items{});
}

void ItemList::Update(const ComPtr<outlook::IMAPIFolder>& folder)
{
    const QSignalBlocker block(this);
    Items fresh = folder ? ItemsOf(*folder) : Items{};
    // Removal comes first so that items_ holds only items still in the folder and can be walked in
    // step with fresh. Example: rows A B C, fresh A C D: B's row goes, A and C match, and D is
    // appended as row 2.
    RemoveRowsNotIn(SetOf(fresh));
    // The selection is read after the removals, from the rows that remain, and restored by item
    // address once the rows are rebuilt.
    if (!InsertNewRows(fresh)) {
        const ItemSet selected = SetOf(SelectedItems());
        ReplaceRows(std::move(fresh));
        Reselect(selected);
        return;
    }
    // Kept rows refresh only their bold type; their sender, subject and time stay as first shown.
    for (std::size_t i = 0; i < items_.size(); ++i)
        ShowUnread(*topLevelItem(static_cast<int>(i)), items_[i]->Unread());
}

void ItemList::ReplaceRows(Items items)
{
    // Both are emptied so that row i and items_[i] line up again from the first insertion.
    clear();
    items_.clear();
    InsertRows(0, items.cbegin(), items.cend());
}

void ItemList::RemoveRowsNotIn(const ItemSet& keep)
{
    const auto kept = [&](std::size_t row) { return keep.contains(items_[row].Get()); };
    // Walks from the end, so removing a run never shifts rows still to be checked, and removes
    // each run of dropped rows in one call. Example: kept flags T F F T F for rows 0 to 4: row 4
    // goes alone, row 3 stays, then rows 1 and 2 go together as RemoveRows(1, 2).
    for (std::size_t end = items_.size(); end > 0;) {
        if (kept(end - 1)) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && !kept(first - 1)) --first;
        RemoveRows(first, end - first);
        end = first;
    }
}

void ItemList::RemoveRows(std::size_t first, std::size_t count)
{
    // The same range leaves both the model and items_, which keeps the row-to-item pairing.
    model()->removeRows(static_cast<int>(first), static_cast<int>(count));
    const auto at = items_.begin() + static_cast<std::ptrdiff_t>(first);
    items_.erase(at, at + static_cast<std::ptrdiff_t>(count));
}

bool ItemList::InsertNewRows(const Items& fresh)
{
    // Taken before any insertion, so it holds only items that already had rows.
    const ItemSet shown = SetOf(items_);
    std::size_t row = 0;
    for (auto next = fresh.cbegin(); next != fresh.cend();) {
        if (row < items_.size() && *next == items_[row]) {
            ++row;
            ++next;
            continue;
        }
        if (shown.contains(next->Get())) return false;  // a row further down: the order changed
        auto last = next;
        while (last != fresh.cend() && !shown.contains(last->Get())) ++last;
        // The run of fresh items without rows goes in before the current row. Example: rows A C,
        // fresh A B C: at row 1, B is neither C nor shown, so [B] is inserted at 1 and row becomes
        // 2, which matches C.
        InsertRows(row, next, last);
        row += static_cast<std::size_t>(last - next);
        next = last;
    }
    return true;
}

void ItemList::InsertRows(std::size_t at, Items::const_iterator first, Items::const_iterator last)
{
    // Rows wait in unique_ptrs while they are filled, so an exception from an item's getter frees
    // the rows made so far.
    std::vector<std::unique_ptr<QTreeWidgetItem>> made;
    made.reserve(static_cast<std::size_t>(last - first));
    for (auto item = first; item != last; ++item) {
        made.push_back(std::make_unique<QTreeWidgetItem>());
        QTreeWidgetItem& row = *made.back();
        row.setText(0, FromText(**item));
        row.setText(1, QString::fromStdString((*item)->Subject()));
        row.setText(2, QString::fromStdString(ShortDateLongTimeString((*item)->ReceivedTime())));
        ShowUnread(row, (*item)->Unread());
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(made.size()));
    for (auto& row : made) rows.append(row.release());  // the list owns them from here on
    insertTopLevelItems(static_cast<int>(at), rows);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), first, last);
}

void ItemList::ShowUnread(QTreeWidgetItem& row, bool unread) const
{
    // Returns early when column 0 already has the right weight, so Update's pass over every row
    // resets only fonts that change.
    if (row.font(0).bold() == unread) return;
    QFont type = font();
    type.setBold(unread);
    for (int column = 0; column < columnCount(); ++column) row.setFont(column, type);
}

void ItemList::Reselect(const ItemSet& selected)
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (selected.contains(items_[i].Get())) topLevelItem(static_cast<int>(i))->setSelected(true);
}

std::vector<ComPtr<IOutlookItem>> ItemList::SelectedItems() const
{
    // at() raises rather than reading past items_ if the rows and items_ ever differ in count.
    std::vector<ComPtr<IOutlookItem>> selected;
    for (int i = 0, n = topLevelItemCount(); i < n; ++i)
        if (topLevelItem(i)->isSelected()) selected.push_back(items_.at(static_cast<std::size_t>(i)));
    return selected;
}

void ItemList::SelectRows(int first, int last)
{
    // Only the given range ends up selected; the loop stops at the last row, and NoUpdate moves
    // the current row to first without touching the selection.
    clearSelection();
    for (int i = first; i <= last && i < topLevelItemCount(); ++i) topLevelItem(i)->setSelected(true);
    if (first < topLevelItemCount()) setCurrentItem(topLevelItem(first), 0, QItemSelectionModel::NoUpdate);
}

}  // namespace host
