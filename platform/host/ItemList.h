#pragma once
// The item list of the mail client's window: the items of the shown folder, one row each in
// the folder's order, unread ones in bold; several rows may be selected.

#include <QTreeWidget>

#include <unordered_set>
#include <vector>

#include "platform/outlook/Outlook.h"

namespace host {

class ItemList final : public QTreeWidget {
    Q_OBJECT
public:
    explicit ItemList(QWidget* parent = nullptr);

    /// Shows the items of `folder` (none for an empty pointer); nothing is selected.
    void ShowFolder(const ComPtr<outlook::IMAPIFolder>& folder);
    /// Brings the rows up to date with the items of `folder`, the folder already shown: the rows
    /// of items that are gone leave, new items get rows at their places in the folder's order,
    /// and the rows that stay keep their selection (only their bold type follows the item).
    void Update(const ComPtr<outlook::IMAPIFolder>& folder);
    /// The selected items in list order.
    std::vector<ComPtr<outlook::IOutlookItem>> SelectedItems() const;
    /// Selects the rows from `first` to `last` (0-based, inclusive) and nothing else.
    void SelectRows(int first, int last);

private:
    using Items = std::vector<ComPtr<outlook::IOutlookItem>>;
    using ItemSet = std::unordered_set<const outlook::IOutlookItem*>;

    /// Rows for `items`, in place of every row there was.
    void ReplaceRows(Items items);
    /// Takes out the rows whose items are not in `keep`.
    void RemoveRowsNotIn(const ItemSet& keep);
    void RemoveRows(std::size_t first, std::size_t count);
    /// Gives the items of `fresh` that have no row one at their place; false when the rows are
    /// not in the order of `fresh` (the rows are then to be made again).
    bool InsertNewRows(const Items& fresh);
    /// Rows for the items from `first` to `last`, inserted before row `at`.
    void InsertRows(std::size_t at, Items::const_iterator first, Items::const_iterator last);
    void ShowUnread(QTreeWidgetItem& row, bool unread) const;
    /// Selects the rows of the items in `selected`.
    void Reselect(const ItemSet& selected);

    Items items_;  // the item of every row, row i holds items_[i]
};

}  // namespace host
