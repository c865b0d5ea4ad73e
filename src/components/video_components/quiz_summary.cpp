/*
 * Scores a finished quiz and feeds its summary and its question-by-question review. Both states
 * take their inputs through setters that work only until keep, which freezes them, computes the
 * score, lets the subclass fill its models in onKept and then emits kept. All inputs must
 * therefore be set before keep. From then on the summary only counts its percentage up, and the
 * review only changes which question it shows.
 */
#include "components/video_components/quiz_summary.h"

#include "components/motion.h"
#include "components/video_components/quiz_look.h"
#include "utils/scheduler.h"

namespace {

qint64 summaryNowMs()
{
    return Scheduler::instance().now().toMSecsSinceEpoch();
}

} // namespace

QuizScore QuizScore::of(int correctCount, int totalQuestions)
{
    using namespace quizlook;
    QuizScore s;
    // Without questions there is nothing to divide by, and the accuracy keeps its initial value.
    if (totalQuestions > 0) {
        // The nearest whole number, an exact half going up, in integers.
        const qint64 c = qMax(0, correctCount), t = totalQuestions;
        // Adding half the divisor before dividing rounds to nearest: 1 of 8 is 208 / 16 = 13, from
        // 12.5, and 2 of 3 is 403 / 6 = 67. The 64-bit operands keep 200 * c from overflowing an
        // int.
        s.accuracy = int((200 * c + t) / (2 * t));
    }
    // The bounds are exclusive: 80 gets the middle picture and 60 the lowest.
    if (s.accuracy > 80) {
        s.picture = QStringLiteral("assets/images/lesson/score_90.png");
        s.color = QColor::fromRgba(green);
    } else if (s.accuracy > 60) {
        s.picture = QStringLiteral("assets/images/lesson/score_70.png");
        s.color = QColor::fromRgba(yellow);
    } else {
        s.picture = QStringLiteral("assets/images/lesson/score_60.png");
        s.color = QColor::fromRgba(red);
    }
    // This has its own bound: at exactly 60 the summary colour is green while `color` is red.
    s.summaryColor = QColor::fromRgba(s.accuracy < 60 ? red : green);
    return s;
}

QuestionNumberModel::Tone QuestionNumberModel::toneOf(int index, const QList<int> &errorList,
                                                      const QList<int> &correctList)
{
    // Errors are tested first, so an index in both lists is shown as wrong.
    if (errorList.contains(index))
        return WrongTone;
    if (correctList.contains(index))
        return RightTone;
    return NoTone;
}

void QuestionNumberModel::fill(int count, const QList<int> &errorList, const QList<int> &correctList)
{
    // Rows are removed and inserted as two separate steps, each skipped when empty, since Qt's
    // begin calls need a last row that is not before the first. _current is left as it was.
    if (!_tones.isEmpty()) {
        beginRemoveRows({}, 0, int(_tones.size()) - 1);
        _tones.clear();
        endRemoveRows();
    }
    if (count <= 0)
        return;
    beginInsertRows({}, 0, count - 1);
    for (int i = 0; i < count; ++i)
        _tones << toneOf(i, errorList, correctList);
    endInsertRows();
}

void QuestionNumberModel::setCurrent(int index)
{
    if (index == _current)
        return;
    const int old = _current;
    _current = index;
    // Both the row that loses the highlight and the one that gains it must be redrawn: going from
    // 2 to 5 announces rows 2 and 5. An index outside the rows, such as -1, is skipped. Fill and
    // ink do not depend on the current row.
    for (int row : {old, index}) {
        if (row >= 0 && row < _tones.size())
            Q_EMIT dataChanged(this->index(row), this->index(row), {CurrentRole, BorderRole});
    }
}

int QuestionNumberModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(_tones.size());
}

QVariant QuestionNumberModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _tones.size())
        return {};
    using namespace quizlook;
    const Tone tone = _tones.at(index.row());
    const bool current = index.row() == _current;
    // Also green for NoTone, so each role below tests for NoTone before using it.
    const QRgb colour = tone == WrongTone ? red : green;
    switch (role) {
    case NumberRole:
        return index.row() + 1;
    case ToneRole:
        return int(tone);
    case CurrentRole:
        return current;
    case FillRole:
        return tone == NoTone ? withOpacity(white, 20) : withOpacity(colour, 20);
    case InkRole:
        return tone == NoTone ? QColor::fromRgba(white) : QColor::fromRgba(colour);
    case BorderRole:
        // A current question in neither list gets no border; only CurrentRole tells it apart.
        return tone != NoTone && current ? withOpacity(colour, 50) : QColor(Qt::transparent);
    default:
        return {};
    }
}

QHash<int, QByteArray> QuestionNumberModel::roleNames() const
{
    return {{NumberRole, "number"}, {ToneRole, "tone"}, {CurrentRole, "current"},
            {FillRole, "fill"},     {InkRole, "ink"},   {BorderRole, "border"}};
}

void QuizResultState::keep()
{
    if (_kept)
        return;
    // Set before the hook and the signal, so a handler that calls a setter can no longer change
    // the inputs behind the score.
    _kept = true;
    _score = QuizScore::of(_correctCount, _totalQuestions);
    // Runs before the signal, so listeners to kept find the models already filled.
    onKept();
    Q_EMIT kept();
}

void QuizResultState::setTotalQuestions(int total)
{
    if (!_kept)
        _totalQuestions = qMax(0, total);
}

void QuizResultState::setCorrectCount(int count)
{
    if (!_kept)
        _correctCount = count;
}

void QuizResultState::setErrorList(const QList<int> &list)
{
    if (!_kept)
        _errorList = list;
}

void QuizResultState::setCorrectList(const QList<int> &list)
{
    if (!_kept)
        _correctList = list;
}

AnswerCompletedState::AnswerCompletedState(QObject *parent)
    : QuizResultState(parent), _numbers(new QuestionNumberModel(this))
{}

void AnswerCompletedState::onKept()
{
    _numbers->fill(totalQuestions(), errorList(), correctList());
    Q_EMIT frame();
}

void AnswerCompletedState::startCount()
{
    // Only the first call starts the count; later ones do not restart it.
    if (_countStart >= 0)
        return;
    _countStart = summaryNowMs();
    Q_EMIT frame();
}

int AnswerCompletedState::shownAccuracy() const
{
    if (_countStart < 0)
        return 0;
    const qreal t = motion::interval(qreal(summaryNowMs() - _countStart), 0, countMs);
    // Worked out from the clock on each read, with no stored counter, so skipped frames do not
    // slow the count.
    return qRound(accuracy() * motion::easeOut(t));
}

bool AnswerCompletedState::counting() const
{
    // Before startCount both this and countDone are false; afterwards exactly one is true, and
    // they swap when countMs has passed.
    return _countStart >= 0 && summaryNowMs() - _countStart < countMs;
}

bool AnswerCompletedState::countDone() const
{
    return _countStart >= 0 && summaryNowMs() - _countStart >= countMs;
}

AnswerEveryState::AnswerEveryState(QObject *parent)
    : QuizResultState(parent), _chips(new QuestionNumberModel(this)),
      _options(new QuizOptionModel(nullptr, this))
{}

void AnswerEveryState::onKept()
{
    _chips->fill(totalQuestions(), errorList(), correctList());
    // Assigned directly because select would return early if the initial index equalled the
    // current one, leaving the question unloaded. The chips are filled first so that setCurrent
    // has rows to announce.
    _currentIndex = _initialIndex;
    _chips->setCurrent(_currentIndex);
    showQuestion();
    Q_EMIT currentChanged();
}

void AnswerEveryState::select(int index)
{
    // Refused before keep, when the chips are not filled yet. Tapping the question already shown
    // emits nothing.
    if (!isKept() || index < 0 || index >= totalQuestions() || index == _currentIndex)
        return;
    _currentIndex = index;
    _chips->setCurrent(index);
    showQuestion();
    Q_EMIT currentChanged();
}

void AnswerEveryState::showQuestion()
{
    // The sign is tested before the cast, as -1 would become a huge size_t; a negative index shows
    // an empty question.
    _current = _currentIndex >= 0 ? QuizQuestion::from(json::element(_questions, size_t(_currentIndex)))
                                  : QuizQuestion();
    _options->setOptions(_current.options);
}

QString AnswerEveryState::scoreText() const
{
    return QStringLiteral("正确率：") + QString::number(accuracy()) + QStringLiteral(" %");
}

QString AnswerEveryState::rightText() const
{
    return QStringLiteral("正确：") + QString::number(correctCount());
}

QString AnswerEveryState::wrongText() const
{
    return QStringLiteral("错误：") + QString::number(wrongCount());
}

QString AnswerEveryState::answerText() const
{
    return QStringLiteral("正确答案：") + _current.solution;
}

void AnswerEveryState::setQuestionsVariant(const QVariant &questions)
{
    // Goes through setQuestions so that the rule against changes after keep holds here too.
    setQuestions(json::fromVariant(questions));
}

void AnswerEveryState::setQuestions(const Json &questions)
{
    // Anything but an array is stored as an empty one, so showQuestion can always look up by
    // index.
    if (!isKept())
        _questions = questions.is_array() ? questions : Json::array();
}

void AnswerEveryState::setInitialIndex(int index)
{
    // Takes effect in onKept; after that only select changes the question.
    if (!isKept())
        _initialIndex = index;
}

#include "moc_quiz_summary.cpp"
