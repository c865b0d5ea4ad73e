/*
 * Gives a view two values for a row, its text and whether the entry is a string at all, so entries
 * of other types can be told apart.
 */
#include "providers/lesson_follow_up_model.h"

QVariant LessonFollowUpModel::data(const QModelIndex &index, int role) const
{
    const Json &value = rowAt(index.row());
    switch (role) {
    case TextRole:
        return json::text(value);
    case IsTextRole:
        return value.is_string();
    default:
        return {};
    }
}

QHash<int, QByteArray> LessonFollowUpModel::roleNames() const
{
    return {{TextRole, "text"}, {IsTextRole, "isText"}};
}

#include "moc_lesson_follow_up_model.cpp"
