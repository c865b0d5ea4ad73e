/*
 * Declares a list model that holds one filter row's chips, set once in the constructor.
 */
#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

class ListPageState;

// The choices of one filter row.
class ListChipModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the course list")
public:
    enum Role { PageRole = Qt::UserRole + 1, RowKeyRole, NameRole, SelectedRole };

    struct Chip
    {
        QString name;
        bool selected;
    };
    ListChipModel(ListPageState *page, QString rowKey, QList<Chip> chips, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Held to be handed out through PageRole.
    ListPageState *_page;
    // The same for each chip: it names the filter row the choice belongs to.
    QString _rowKey;
    QList<Chip> _chips;
};
