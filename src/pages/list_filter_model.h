/*
 * Declares the outer list of the filter panel: each row has a key, a label and a nested chip
 * model, and refresh() brings them in line with the provider.
 */
#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

class ListChipModel;
class ListPageState;

// The filter rows that have choices, in display order.
class ListFilterModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the course list")
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, ChipsRole };

    explicit ListFilterModel(ListPageState *page);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void refresh();

private:
    struct Row
    {
        QString key;
        QString label;
        // Child of the outer model; refresh() replaces it on a rebuild.
        ListChipModel *chips;
    };
    ListPageState *_page;
    QList<Row> _rows;
    quint64 _serial = 0;
    // Version, grade, term and type ids of the last build, in that order.
    QList<qint64> _ids;
};
