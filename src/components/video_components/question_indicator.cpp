/*
 * Turns the state of a running or finished quiz into numbered marks with dashes between them. Each
 * setter drops an unchanged value, otherwise stores it and calls refresh, which rebuilds the rows
 * from all the stored inputs, so the setters may be called in any order. A row holds just its mark
 * and, except for the last, its dash colour; data works out the number from the row's position and
 * the other colours from the mark when a view asks.
 */
#include "components/video_components/question_indicator.h"

#include "components/video_components/quiz_look.h"

QString questionStatusText(QuestionStatus status)
{
    switch (status) {
    case QuestionStatus::correct:
        return QStringLiteral("QuestionStatus.correct");
    case QuestionStatus::unanswer:
        return QStringLiteral("QuestionStatus.unanswer");
    case QuestionStatus::wrong:
        return QStringLiteral("QuestionStatus.wrong");
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer; the
    // result is then a null string.
    return QString();
}

QuestionIndicatorModel::QuestionIndicatorModel(QObject *parent) : RowSyncModel(parent) {}

QuestionIndicatorModel::Mark QuestionIndicatorModel::markOf(int number, int currentQuestion, bool isCompleted,
                                                            const QList<int> &correctList,
                                                            const QList<int> &errorList)
{
    // Tested before the lists, so an answered question keeps CurrentMark while it is on screen.
    // With number 3, currentQuestion 3 and correctList {2} the result is CurrentMark while the
    // quiz runs and CorrectMark once it is completed.
    if (number == currentQuestion && !isCompleted)
        return CurrentMark;
    // The lists count from 0 and `number` from 1, so question 1 is looked up as 0. An index in
    // both lists comes out right, as this test runs first.
    if (correctList.contains(number - 1))
        return CorrectMark;
    if (errorList.contains(number - 1))
        return WrongMark;
    if (number == currentQuestion)
        return CurrentMark;
    return OpenMark;
}

QColor QuestionIndicatorModel::dashAfter(Mark mark, QuestionStatus next)
{
    using namespace quizlook;
    switch (mark) {
    case WrongMark:
        return withOpacity(red, 70);
    case CorrectMark:
        // The only case in which `next` matters: an unanswered next question still gives green.
        return withOpacity(next == QuestionStatus::wrong ? red : green, 70);
    case CurrentMark:
    case OpenMark:
        break;
    }
    // 30 percent of 255 is 76.5, which withOpacity rounds to an alpha of 77.
    return withOpacity(white, 30);
}

QColor QuestionIndicatorModel::fillOf(Mark mark)
{
    using namespace quizlook;
    switch (mark) {
    case CorrectMark:
        return withOpacity(green, 20);
    case WrongMark:
        return withOpacity(red, 20);
    case CurrentMark:
    case OpenMark:
        break;
    }
    return QColor(Qt::transparent);
}

QColor QuestionIndicatorModel::borderOf(Mark mark)
{
    using namespace quizlook;
    switch (mark) {
    case CorrectMark:
        return withOpacity(green, 50);
    case WrongMark:
        return withOpacity(red, 50);
    case OpenMark:
        return withOpacity(white, 30);
    case CurrentMark:
        break;
    }
    // Only the current mark gets here: it has neither fill nor border and stands out by its cyan
    // ink.
    return QColor(Qt::transparent);
}

QColor QuestionIndicatorModel::inkOf(Mark mark)
{
    using namespace quizlook;
    switch (mark) {
    case CorrectMark:
        return QColor::fromRgba(green);
    case WrongMark:
        return QColor::fromRgba(red);
    case OpenMark:
        return withOpacity(white, 50);
    case CurrentMark:
        break;
    }
    return QColor::fromRgba(cyan);
}

void QuestionIndicatorModel::setTotalQuestions(int total)
{
    // Clamped before the comparison, so a negative total on an empty row counts as no change.
    total = qMax(0, total);
    if (total == _totalQuestions)
        return;
    _totalQuestions = total;
    refresh();
}

void QuestionIndicatorModel::setCurrentQuestion(int number)
{
    // Not checked against the total: a number outside 1 to _totalQuestions simply matches no row
    // in refresh.
    if (number == _currentQuestion)
        return;
    _currentQuestion = number;
    refresh();
}

void QuestionIndicatorModel::setQuestionStatuses(const QList<int> &statuses)
{
    if (statuses == _questionStatuses)
        return;
    _questionStatuses = statuses;
    refresh();
}

void QuestionIndicatorModel::setIsCompleted(bool completed)
{
    if (completed == _isCompleted)
        return;
    _isCompleted = completed;
    refresh();
}

void QuestionIndicatorModel::setCorrectList(const QList<int> &list)
{
    if (list == _correctList)
        return;
    _correctList = list;
    refresh();
}

void QuestionIndicatorModel::setErrorList(const QList<int> &list)
{
    if (list == _errorList)
        return;
    _errorList = list;
    refresh();
}

QuestionStatus QuestionIndicatorModel::statusOf(int index) const
{
    // An index past the end of a short list counts as unanswered, and so does an integer that is
    // neither correct nor wrong.
    const int s = _questionStatuses.value(index, int(QuestionStatus::unanswer));
    return s == int(QuestionStatus::correct) || s == int(QuestionStatus::wrong) ? QuestionStatus(s)
                                                                                : QuestionStatus::unanswer;
}

void QuestionIndicatorModel::refresh()
{
    Json rows = Json::array();
    for (int k = 1; k <= _totalQuestions; ++k) {
        const Mark mark = markOf(k, _currentQuestion, _isCompleted, _correctList, _errorList);
        Json row = {{"mark", int(mark)}};
        // `k` counts from 1 and statusOf from 0, so statusOf(k) is the next question: for k = 1 it
        // reads index 1, question 2. The last row gets no "dash" key, which is what HasDashRole
        // tests.
        if (k < _totalQuestions)
            row["dash"] = dashAfter(mark, statusOf(k)).rgba();
        rows.push_back(std::move(row));
    }
    // The rows are synced before the signal, so a handler of inputChanged already finds the new
    // marks.
    syncRows(rows);
    Q_EMIT inputChanged();
}

QVariant QuestionIndicatorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json &row = rowAt(index.row());
    const Mark mark = Mark(json::integer(json::member(row, "mark")).value_or(OpenMark));
    switch (role) {
    case NumberRole:
        return index.row() + 1;
    case MarkRole:
        return int(mark);
    case FillRole:
        return fillOf(mark);
    case BorderRole:
        return borderOf(mark);
    case InkRole:
        return inkOf(mark);
    case HasDashRole:
        return json::has(row, "dash");
    case DashRole:
        // The colour was stored with rgba(), so fromRgba is needed to keep its alpha; fromRgb
        // would make the dash opaque.
        return json::has(row, "dash") ? QColor::fromRgba(QRgb(row["dash"].get<quint32>()))
                                      : QColor(Qt::transparent);
    default:
        return {};
    }
}

QHash<int, QByteArray> QuestionIndicatorModel::roleNames() const
{
    return {{NumberRole, "number"}, {MarkRole, "mark"},       {FillRole, "fill"}, {BorderRole, "border"},
            {InkRole, "ink"},       {HasDashRole, "hasDash"}, {DashRole, "dash"}};
}

#include "moc_question_indicator.cpp"
