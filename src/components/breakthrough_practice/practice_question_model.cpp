/*
 * Presents the shared practice holder's questions as rows and reads each role out of the
 * question's JSON when the view asks for it. Changes come in through the holder's changed()
 * signal, which leads to refresh() and syncRows(). Marks and toggles go the other way, straight to
 * the holder, without touching the rows here. The lesson id and type do not filter the rows; they
 * are only passed along with marks.
 */
#include "components/breakthrough_practice/practice_question_model.h"

#include "base/provider_create.h"
#include "providers/breakthrough_practice_provider.h"
#include "providers/login_provider.h"
#include "utils/question_stem.h"

namespace {

// Gives the outer "content" object, which holds type, solution and explains; the stem and the
// options lie in a second "content" inside it.
const Json &content(const Json &question)
{
    return json::member(question, "content");
}

// The type is checked before get<bool>(), so a value such as 1 or "true" reads as false.
bool flag(const Json &question, const char *key)
{
    const Json &value = json::member(question, key);
    return value.is_boolean() && value.get<bool>();
}

} // namespace

PracticeQuestionModel::PracticeQuestionModel(QObject *parent)
    : RowSyncModel(parent), _holder(ProviderCreate::get<BreakthroughPracticeProvider>())
{
    connect(_holder, &Provider::changed, this, &PracticeQuestionModel::refresh);
    // The signal covers later changes only, so the questions already held are loaded here.
    refresh();
}

void PracticeQuestionModel::setLessonId(qint64 id)
{
    if (_lessonId == id)
        return;
    _lessonId = id;
    // One signal serves both properties, so bindings to the type are re-evaluated as well.
    Q_EMIT configChanged();
}

void PracticeQuestionModel::setType(int type)
{
    if (_type == type)
        return;
    _type = type;
    Q_EMIT configChanged();
}

void PracticeQuestionModel::refresh()
{
    syncRows(_holder->questionList());
}

// The question's type decides first: options present on another kind of question are ignored, and
// a list that is not an array gives no options.
QStringList PracticeQuestionModel::shownOptions(const Json &question)
{
    QStringList options;
    if (json::text(json::member(content(question), "type")) != QStringLiteral("单选题"))
        return options;
    const Json &list = json::member(json::member(content(question), "content"), "options");
    if (list.is_array()) {
        for (const Json &option : list)
            options.append(json::shown(option));
    }
    return options;
}

QVariant PracticeQuestionModel::data(const QModelIndex &index, int role) const
{
    const Json &q = rowAt(index.row());
    if (q.is_null())
        return {};
    switch (role) {
    case NumberRole:
        // Numbered by position, not by anything in the question: row 0 shows 练1.
        return QStringLiteral("练%1").arg(index.row() + 1);
    case SolutionRole:
        return json::shown(json::member(content(q), "solution"));
    case StemRole:
        return question::stemHtml(json::member(content(q), "content"));
    case OptionsRole:
        return shownOptions(q);
    case ExplainsRole:
        return json::shown(json::member(content(q), "explains"));
    case CorrectRole:
        return flag(q, "selectedCorrect");
    case ErrorRole:
        return flag(q, "selectedError");
    case SolutionOpenRole:
        return flag(q, "selectedSolution");
    default:
        return {};
    }
}

QHash<int, QByteArray> PracticeQuestionModel::roleNames() const
{
    // Delegates bind to these names, so renaming one breaks them; a new role needs both an entry
    // here and a case in data().
    return {{NumberRole, "number"},       {SolutionRole, "solution"},
            {StemRole, "stem"},           {OptionsRole, "options"},
            {ExplainsRole, "explains"},   {CorrectRole, "selectedCorrect"},
            {ErrorRole, "selectedError"}, {SolutionOpenRole, "selectedSolution"}};
}

// Called before the holder in each user action, so the countdown is reset whatever the holder then
// does with the row.
void PracticeQuestionModel::activity()
{
    ProviderCreate::get<LoginProvider>()->resetCountdown();
}

void PracticeQuestionModel::markRight(int row)
{
    activity();
    _holder->markRight(row, _lessonId, _type);
}

void PracticeQuestionModel::markWrong(int row)
{
    activity();
    _holder->markWrong(row, _lessonId, _type);
}

void PracticeQuestionModel::toggleSolution(int row)
{
    activity();
    if (_holder->toggleSolution(row))
        Q_EMIT opened(row);
}

#include "moc_practice_question_model.cpp"
