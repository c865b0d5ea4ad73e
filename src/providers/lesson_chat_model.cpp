/*
 * Serves the chat entries by role; the rows are the conversation's own JSON entries.
 */
#include "providers/lesson_chat_model.h"

QVariant LessonChatModel::data(const QModelIndex &index, int role) const
{
    const Json &entry = rowAt(index.row());
    switch (role) {
    case QuestionRole:
        return json::text(json::member(entry, "question"));
    case AnswerRole:
        return json::text(json::member(entry, "answer"));
    case InterruptedRole:
        // Only a flag that is true counts, so an entry that never got one reads as not
        // interrupted.
        return json::member(entry, "interrupted") == true;
    default:
        return {};
    }
}

QHash<int, QByteArray> LessonChatModel::roleNames() const
{
    return {{QuestionRole, "question"}, {AnswerRole, "answer"}, {InterruptedRole, "interrupted"}};
}

#include "moc_lesson_chat_model.cpp"
