#pragma once

#include "utils/json.h"

#include <QAbstractListModel>

// A list model over rows of service data that a refresh brings in line in place: rows past
// the common length are inserted or removed at the end, and a kept row reports dataChanged
// only when its value changed. The model is never reset, so a view keeps its scroll position,
// its delegates and their animations across every refresh.
class RowSyncModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The row's value; null outside the rows.
    const Json &rowAt(int row) const;
    const Json &rows() const { return _rows; }

protected:
    // Takes `rows` (a list; anything else counts as none) as the model's rows.
    void syncRows(const Json &rows);
    // Tells the views that rows first..last changed in `roles` (all when empty) although their
    // values did not: for roles that depend on state kept beside the rows.
    void rowsChanged(int first, int last, const QList<int> &roles = {});

private:
    Json _rows = Json::array();
};
