/*
 * Brings the stored rows in line with a new list by remove, replace and insert steps. syncRows()
 * compares the common rows first and reports the changed ones last, when the row count is already
 * final. rowsChanged() reports rows without touching their values.
 */
#include "utils/row_sync_model.h"

int RowSyncModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

const Json &RowSyncModel::rowAt(int row) const
{
    // A negative row becomes the size, one past the end, and so counts as outside like a row that
    // is too large.
    return json::element(_rows, row < 0 ? _rows.size() : size_t(row));
}

void RowSyncModel::syncRows(const Json &rows)
{
    const Json &incoming = rows.is_array() ? rows : Json::array();
    const int before = rowCount();
    const int after = int(incoming.size());
    const int kept = qMin(before, after);

    // Which kept rows change, worked out before any of them is replaced.
    QList<bool> changed(kept);
    for (int row = 0; row < kept; ++row)
        changed[row] = _rows[size_t(row)] != incoming[size_t(row)];

    if (after < before) {
        // Qt takes an inclusive range, announced before the rows go: from 5 rows down to 3 it is
        // 3..4.
        beginRemoveRows(QModelIndex(), after, before - 1);
        _rows.erase(_rows.begin() + after, _rows.end());
        endRemoveRows();
    }
    for (int row = 0; row < kept; ++row) {
        if (changed[row])
            _rows[size_t(row)] = incoming[size_t(row)];
    }
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        for (int row = before; row < after; ++row)
            _rows.push_back(incoming[size_t(row)]);
        endInsertRows();
    }
    // One notification per run of changed rows.
    for (int row = 0; row < kept;) {
        if (!changed[row]) {
            ++row;
            continue;
        }
        int last = row;
        // If rows 0, 1 and 3 of four changed, this reports 0..1 and then 3..3.
        while (last + 1 < kept && changed[last + 1])
            ++last;
        Q_EMIT dataChanged(index(row), index(last));
        row = last + 1;
    }
}

void RowSyncModel::rowsChanged(int first, int last, const QList<int> &roles)
{
    first = qMax(first, 0);
    last = qMin(last, rowCount() - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first), index(last), roles);
}

#include "moc_row_sync_model.cpp"
