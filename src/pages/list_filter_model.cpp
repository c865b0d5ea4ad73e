/*
 * Builds one row for each filter that has options in the provider's data, with a ListChipModel of
 * its own for those options. refresh() does the work: it compares the data serial and the four
 * held ids with those of the last build and, when any differs, rebuilds the whole list inside a
 * model reset. The chip models are children of this model and are replaced on each rebuild.
 */
#include "pages/list_filter_model.h"

#include "pages/list_chip_model.h"
#include "pages/list_page_state.h"

// ---------------------------------------------------------------------------------------------
// ListFilterModel

ListFilterModel::ListFilterModel(ListPageState *page) : QAbstractListModel(page), _page(page) {}

int ListFilterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ListFilterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows[index.row()];
    switch (role) {
    case KeyRole:
        return row.key;
    case LabelRole:
        return row.label;
    case ChipsRole:
        return QVariant::fromValue(row.chips);
    default:
        return {};
    }
}

QHash<int, QByteArray> ListFilterModel::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {ChipsRole, "chips"}};
}

void ListFilterModel::refresh()
{
    const ListProvider *provider = _page->provider();
    if (!provider)
        return;
    // Keep this order stable: the lists are compared position by position.
    const QList<qint64> ids{provider->versionId(), provider->gradeId(), provider->termId(),
                            provider->typeId()};
    if (_serial == provider->dataSerial() && _ids == ids)
        return;
    _serial = provider->dataSerial();
    _ids = ids;

    beginResetModel();
    // Deleted later and not at once, because delegates may still be bound to these models until
    // the reset has been handled.
    for (const Row &row : std::as_const(_rows))
        row.chips->deleteLater();
    _rows.clear();
    const Json &data = provider->data();
    for (const auto &filter : ListPageState::filterRows()) {
        const Json options = json::member(data, filter.key);
        if (!options.is_array() || options.empty())
            continue;
        const qint64 held = provider->filterId(QString::fromLatin1(filter.key)).value_or(0);
        QList<ListChipModel::Chip> chips;
        for (const Json &option : options) {
            const auto id = json::integer(json::member(option, "id"));
            // Each option gets a chip, even one without a usable id, so a chip's position equals
            // the option index that chipTapped() looks up. With 3 held, ids 1 and 3 give false and
            // true.
            chips.append({json::shown(json::member(option, "name")), id && *id == held});
        }
        const QString key = QString::fromLatin1(filter.key);
        _rows.append({key, QString::fromUtf8(filter.label), new ListChipModel(_page, key, chips, this)});
    }
    endResetModel();
}

#include "moc_list_filter_model.cpp"
