#pragma once

#include "utils/row_sync_model.h"

#include <QQmlEngine>

// The conversation with the AI teacher: one row per question asked, with the answer streamed
// into it. A streamed piece changes the last row in place. An answer whose stream broke off
// says so ("interrupted").
class LessonChatModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson holder")
public:
    enum Role { QuestionRole = Qt::UserRole + 1, AnswerRole, InterruptedRole };

    using RowSyncModel::RowSyncModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void refresh(const Json &chatList) { syncRows(chatList); }
};
