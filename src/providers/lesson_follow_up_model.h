#pragma once

#include "utils/row_sync_model.h"

#include <QQmlEngine>

// The follow-up questions the AI teacher suggests, as they appear. The service's list may hold
// other values than texts; their rows say so, and only texts are offered.
class LessonFollowUpModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson holder")
public:
    enum Role { TextRole = Qt::UserRole + 1, IsTextRole };

    using RowSyncModel::RowSyncModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void refresh(const Json &followUps) { syncRows(followUps); }
};
