/*
 * Lays two parallel lists of questions and answers out as alternating chat rows, and reads those
 * rows back by role for the view.
 */
#include "providers/earlier_chat_model.h"

#include <algorithm>

QVariant EarlierChatModel::data(const QModelIndex &index, int role) const
{
    const Json &row = rowAt(index.row());
    switch (role) {
    case KindRole:
        // A row without an integer kind reads as a question row.
        return json::integer(json::member(row, "kind")).value_or(QuestionRow);
    case TextRole:
        return json::text(json::member(row, "text"));
    default:
        return {};
    }
}

QHash<int, QByteArray> EarlierChatModel::roleNames() const
{
    return {{KindRole, "kind"}, {TextRole, "text"}};
}

void EarlierChatModel::refresh(const QStringList &questions, const QStringList &answers)
{
    // Two questions with one answer give 2 + 1 + 1 = 4 rows: question, answer, question, waiting.
    // Row 3 looks for answer (3 - 1) / 2 = 1, which is not there yet.
    const qsizetype asked = questions.size();
    const qsizetype answered = std::min(answers.size(), asked);
    const qsizetype count = asked + answered + (answered < asked ? 1 : 0);
    Json rows = Json::array();
    for (qsizetype r = 0; r < count; ++r) {
        if (r % 2 == 0)
            rows.push_back({{"kind", int(QuestionRow)}, {"text", json::str(questions[r / 2])}});
        else if ((r - 1) / 2 < answers.size())
            rows.push_back({{"kind", int(AnswerRow)}, {"text", json::str(answers[(r - 1) / 2])}});
        else
            rows.push_back({{"kind", int(WaitingRow)}, {"text", ""}});
    }
    syncRows(rows);
}

#include "moc_earlier_chat_model.cpp"
