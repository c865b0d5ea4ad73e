#pragma once

#include "providers/list_provider.h"
#include "utils/row_sync_model.h"

#include <QQmlEngine>

class ListPageState;

// The lesson cards of the course list, one row per lesson entry. A change of print state
// updates only its row; new data updates the rows in place, so the grid keeps its place.
class LessonListModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the course list")
public:
    enum Role {
        PageRole = Qt::UserRole + 1,
        NumberRole,
        NameRole,
        DayRole,
        IsOpenRole,
        IsClosedRole,
        QuizRole,
        PracticeRole,
        WrongRole,
        KnowledgesRole,
        DoneTextRole,
        KnowledgeCountRole,
        DoneBelowRole,
        DoneAllRole,
        PrintOpenRole,
        ChoicesRole,
        PrintingRole,
    };

    explicit LessonListModel(ListPageState *page);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows in line with the holder.
    void refresh();

private:
    struct RowState
    {
        ListProvider::PrintState print;
        bool printing = false;
        bool operator==(const RowState &) const = default;
    };
    RowState rowState(int row) const;

    ListPageState *_page;
    QList<RowState> _rows;
    quint64 _serial = 0;
};
