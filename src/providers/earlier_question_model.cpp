/*
 * Turns the question list of one lesson item into rows and works out, on each read, what a
 * question panel draws from them. The lesson provider holds the data: its change signal and a new
 * item index both lead to refresh(), which fetches the item's list again and syncs the rows.
 * data() then picks the parts out of a question's nested JSON.
 */
#include "providers/earlier_question_model.h"

#include "base/provider_create.h"
#include "providers/lesson_provider.h"
#include "utils/option_text.h"

EarlierQuestionModel::EarlierQuestionModel(QObject *parent) : RowSyncModel(parent)
{
    // Nothing is fetched here: the rows come with the first item index set or the provider's next
    // change.
    connect(ProviderCreate::get<LessonProvider>(), &Provider::changed, this, &EarlierQuestionModel::refresh);
}

void EarlierQuestionModel::setItemIndex(int index)
{
    if (_itemIndex == index)
        return;
    _itemIndex = index;
    // The rows are synced before the signal goes out, so a listener finds those of the new item.
    refresh();
    Q_EMIT itemIndexChanged();
}

void EarlierQuestionModel::refresh()
{
    const Json &data = json::member(ProviderCreate::get<LessonProvider>()->item(_itemIndex), "data");
    // An item whose data is not an array empties the rows instead of leaving the previous item's.
    syncRows(data.is_array() ? data : Json::array());
}

int EarlierQuestionModel::mark(const Json &question)
{
    if (json::member(question, "selectedCorrect") == true ||
        json::isNumber(json::member(question, "status"), 1))
        return 1;
    if (json::member(question, "selectedError") == true ||
        json::isNumber(json::member(question, "status"), 2))
        return 2;
    return 0;
}

QStringList EarlierQuestionModel::videoLabels(const Json &question)
{
    const Json &videos = json::member(question, "question_video");
    QStringList labels;
    if (!videos.is_array())
        return labels;
    // One video gets the bare label; two get the numbers 1 and 2, counted from i + 1.
    for (size_t i = 0; i < videos.size(); ++i)
        labels << (videos.size() == 1 ? QStringLiteral("视频讲解") : QStringLiteral("视频讲解%1").arg(i + 1));
    return labels;
}

QVariant EarlierQuestionModel::data(const QModelIndex &index, int role) const
{
    const Json &question = rowAt(index.row());
    const Json &content = json::member(question, "content");
    const Json &inner = json::member(content, "content");
    switch (role) {
    case QuestionIdRole:
        return json::shown(json::member(question, "question_id"));
    case SolutionRole:
        return json::text(json::member(content, "solution"));
    case ExplainsRole:
        return json::text(json::member(content, "explains"));
    case CaptionRole:
        return json::text(json::member(inner, "caption"));
    case IsChoiceRole:
        // The type text must match exactly; a question of another type, or of none, is not a
        // choice.
        return json::text(json::member(content, "type")) == u"单选题";
    case OptionsRole: {
        QStringList options;
        const Json &given = json::member(inner, "options");
        // The array test stands in the loop condition, so options of another form give an empty
        // list.
        for (size_t i = 0; given.is_array() && i < given.size(); ++i)
            options << option::displayText(int(i), json::text(given[i]));
        return options;
    }
    case MarkRole:
        return mark(question);
    case SolutionOpenRole:
        return json::member(question, "selectedSolution") == true;
    case VideoLabelsRole:
        return videoLabels(question);
    default:
        return {};
    }
}

QHash<int, QByteArray> EarlierQuestionModel::roleNames() const
{
    return {{QuestionIdRole, "questionId"},
            {SolutionRole, "solution"},
            {ExplainsRole, "explains"},
            {CaptionRole, "caption"},
            {IsChoiceRole, "isChoice"},
            {OptionsRole, "options"},
            {MarkRole, "mark"},
            {SolutionOpenRole, "solutionOpen"},
            {VideoLabelsRole, "videoLabels"}};
}

#include "moc_earlier_question_model.cpp"
