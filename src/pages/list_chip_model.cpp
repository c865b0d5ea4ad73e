/*
 * Serves one filter row's choices as a flat list, handing out the page and row key beside each
 * chip's own name and mark. The chips are set when the model is built and nothing here alters
 * them, so a changed selection needs a new model.
 */
#include "pages/list_chip_model.h"

#include "pages/list_page_state.h"

// ---------------------------------------------------------------------------------------------
// ListChipModel

ListChipModel::ListChipModel(ListPageState *page, QString rowKey, QList<Chip> chips, QObject *parent)
    : QAbstractListModel(parent), _page(page), _rowKey(std::move(rowKey)), _chips(std::move(chips))
{}

int ListChipModel::rowCount(const QModelIndex &parent) const
{
    // In a flat list a valid parent is itself a chip, and chips have no children.
    return parent.isValid() ? 0 : int(_chips.size());
}

QVariant ListChipModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _chips.size())
        return {};
    const Chip &chip = _chips[index.row()];
    switch (role) {
    case PageRole:
        return QVariant::fromValue(_page);
    case RowKeyRole:
        return _rowKey;
    case NameRole:
        return chip.name;
    case SelectedRole:
        return chip.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ListChipModel::roleNames() const
{
    return {{PageRole, "page"}, {RowKeyRole, "rowKey"}, {NameRole, "name"}, {SelectedRole, "selected"}};
}

#include "moc_list_chip_model.cpp"
