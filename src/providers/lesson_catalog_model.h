#pragma once

#include "utils/row_sync_model.h"

#include <QQmlEngine>
#include <vector>

// The catalogue of the lesson shown: a row per chapter, each followed by the rows of its items.
// Every row is always there; an item row is only shown while its chapter is open and the item
// is listed, so opening a chapter changes rows in place and the list keeps its place.
class LessonCatalogModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson holder")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        ChapterIndexRole,
        ItemIndexRole,
        NameRole,
        SelectedRole,
        ShownRole,
    };
    enum Kind { ChapterRow = 0, ItemRow = 1 };
    Q_ENUM(Kind)

    using RowSyncModel::RowSyncModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows in line with the chapters (their "selected" says open) and the lesson's
    // items, chapter c holding the items from chapterFirst[c] to the next chapter's first.
    void refresh(const Json &chapters, const std::vector<int> &chapterFirst, const Json &items);
};
