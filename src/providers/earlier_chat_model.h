#pragma once

#include "utils/row_sync_model.h"

#include <QQmlEngine>
#include <QStringList>

// The rows of the earlier pages' chat: each question, followed by its answer or, while that has
// not come, by a waiting row. Answers beyond the questions are not shown.
class EarlierChatModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lesson holder")
public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole };
    enum Kind { QuestionRow = 0, AnswerRow = 1, WaitingRow = 2 };
    Q_ENUM(Kind)

    using RowSyncModel::RowSyncModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void refresh(const QStringList &questions, const QStringList &answers);
};
