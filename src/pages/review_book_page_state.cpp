/*
 * Presents the review book held by ReviewBookProvider as three list models: lessons, question
 * cards and answers. The provider owns the data, while the page state keeps the selected lesson,
 * the reason labels and the route's settings. A tap writes to the provider first, then refresh
 * rebuilds the models from it; stars and reasons are also reported to the service, together with
 * the value before the tap. The provider's changed signal leads to the same refresh. The first
 * load picks the lesson and prepares the reason flags, which depend on the subject.
 */
#include "pages/review_book_page_state.h"

#include "base/provider_create.h"
#include "components/toast.h"
#include "components/video_components/option_layout.h"
#include "pages/print_outcome.h"
#include "routes/navigator.h"
#include "utils/question_stem.h"

#include <QDebug>
#include <cmath>

namespace {

// A missing value or one that is not an array becomes an empty list, so the view can iterate over
// the result without a check.
QVariantList toList(const Json &list)
{
    QVariantList out;
    if (list.is_array()) {
        for (const Json &v : list)
            out.append(json::toVariant(v));
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ReviewLessonModel

QVariant ReviewLessonModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json &row = rowAt(index.row());
    switch (role) {
    case TitleRole:
        return json::shown(json::member(row, "title"));
    case CountRole:
        return int(json::integer(json::member(row, "count")).value_or(0));
    case SelectedRole:
        // Compared with the JSON value true itself: a missing key, null, the number 1 or the text
        // "true" all count as not selected.
        return json::member(row, "selected") == Json(true);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReviewLessonModel::roleNames() const
{
    return {{TitleRole, "title"}, {CountRole, "count"}, {SelectedRole, "selected"}};
}

void ReviewLessonModel::refresh(const Json &lessons)
{
    Json rows = Json::array();
    int position = 0;
    for (const Json &lesson : lessons) {
        const Json &questions = json::member(lesson, "questions");
        // Rows hold just what the roles read. The title's number is the place in the list, from 1,
        // and not an id, so it shifts when lessons are added or removed before it.
        rows.push_back({{"title", json::str(QStringLiteral("第%1讲 ").arg(++position) +
                                            json::shown(json::member(lesson, "name")))},
                        {"count", questions.is_array() ? questions.size() : 0},
                        {"selected", json::member(lesson, "isSelect") == Json(true)}});
    }
    syncRows(rows);
}

// ---------------------------------------------------------------------------------------------
// ReviewCardModel

QVariant ReviewCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json &row = rowAt(index.row());
    switch (role) {
    case IsAnswerCardRole:
        // The first row is the answer card and the questions follow, so model row 3 is question 2
        // of the lesson. QuestionRole gives that index, the one starTapped and reasonTapped take;
        // on the answer card it is -1.
        return index.row() == 0;
    case QuestionRole:
        return index.row() - 1;
    case DayRole:
        return json::shown(json::member(row, "day"));
    case SourceRole:
        return json::shown(json::member(row, "source"));
    case KnowledgeRole:
        return json::shown(json::member(row, "knowledge"));
    case StemRole:
        return json::shown(json::member(row, "stem"));
    case OptionsRole:
        return toList(json::member(row, "options"));
    case StarsRole:
        return int(json::integer(json::member(row, "stars")).value_or(0));
    case ReasonFlagsRole:
        return toList(json::member(row, "flags"));
    default:
        return {};
    }
}

QHash<int, QByteArray> ReviewCardModel::roleNames() const
{
    return {{IsAnswerCardRole, "isAnswerCard"},
            {QuestionRole, "question"},
            {DayRole, "day"},
            {SourceRole, "source"},
            {KnowledgeRole, "knowledge"},
            {StemRole, "stem"},
            {OptionsRole, "options"},
            {StarsRole, "stars"},
            {ReasonFlagsRole, "reasonFlags"}};
}

void ReviewCardModel::refresh(const Json &questions, const QStringList &labels)
{
    Json rows = Json::array();
    // The answer card's row is added only beside questions: a lesson without any gives an empty
    // model, not a lone card.
    if (!questions.empty())
        rows.push_back(Json::object());
    int position = 0;
    for (const Json &q : questions) {
        Json flags = Json::array();
        const Json &map = json::member(q, "isSelectReasonMap");
        // One flag for each label in the labels' order, so a flag's position is also the label
        // index that reasonTapped expects. A label missing from the map counts as not chosen.
        for (const QString &label : labels)
            flags.push_back(json::member(map, json::str(label).c_str()) == Json(true));
        Json options = Json::array();
        for (const QString &line : ReviewBookPageState::optionTexts(q))
            options.push_back(json::str(line));
        rows.push_back({{"day", json::str(json::shown(json::member(q, "day")))},
                        {"source", json::str(json::shown(json::member(q, "type")))},
                        {"knowledge", json::str(json::shown(json::member(
                                          json::member(json::member(q, "info"), "knowledge"), "name")))},
                        {"stem", json::str(ReviewBookPageState::stemText(position++, q))},
                        {"options", std::move(options)},
                        {"stars", ReviewBookPageState::litStars(ReviewBookPageState::level(q))},
                        {"flags", std::move(flags)}});
    }
    syncRows(rows);
}

// ---------------------------------------------------------------------------------------------
// ReviewAnswerModel

QVariant ReviewAnswerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != TextRole)
        return {};
    return json::text(rowAt(index.row()));
}

QHash<int, QByteArray> ReviewAnswerModel::roleNames() const
{
    return {{TextRole, "text"}};
}

void ReviewAnswerModel::refresh(const Json &questions, bool on)
{
    Json rows = Json::array();
    // Switched off, the model is emptied and not merely hidden. Switched on, answers are numbered
    // in the order of the same question list as the cards, so the numbers agree.
    if (on) {
        int position = 0;
        for (const Json &q : questions)
            rows.push_back(json::str(ReviewBookPageState::answerText(position++, q)));
    }
    syncRows(rows);
}

// ---------------------------------------------------------------------------------------------
// ReviewBookPageState

ReviewBookPageState::ReviewBookPageState(QObject *parent)
    : QObject(parent), _holder(ProviderCreate::get<ReviewBookProvider>()),
      _lessons(new ReviewLessonModel(this)), _cards(new ReviewCardModel(this)),
      _answers(new ReviewAnswerModel(this))
{
    for (int i = 0; i < 26; ++i)
        _letters.append(OptionLayoutPlan::label(i));
    // The provider is obtained from ProviderCreate and may hold content already, so the models are
    // filled now and not only at its next change.
    connect(_holder, &Provider::changed, this, &ReviewBookPageState::refresh);
    refresh();
}

// Returns the labels for a subject and stores nothing, whatever its name says; onFirstLoad keeps
// the result. An empty or unlisted subject gets the last, general list. The texts are also the
// keys of a question's reason map and are passed on in the reports, so rewording one detaches it
// from choices stored under the old text.
QStringList ReviewBookPageState::setReasonStrList(const QString &subject)
{
    if (subject == QStringLiteral("数学"))
        return {QStringLiteral("概念模糊"), QStringLiteral("计算错误"), QStringLiteral("粗心大意"),
                QStringLiteral("思路不清"), QStringLiteral("思维定势"), QStringLiteral("其他")};
    if (subject == QStringLiteral("物理"))
        return {QStringLiteral("读数错误"),     QStringLiteral("概念混淆"), QStringLiteral("计算错误"),
                QStringLiteral("单位换算错误"), QStringLiteral("思路不清"), QStringLiteral("表述不准确"),
                QStringLiteral("粗心大意"),     QStringLiteral("其他")};
    if (subject == QStringLiteral("化学"))
        return {QStringLiteral("概念混淆"), QStringLiteral("计算错误"), QStringLiteral("审题不清"),
                QStringLiteral("思维定势"), QStringLiteral("逻辑陷阱"), QStringLiteral("粗心大意"),
                QStringLiteral("其他")};
    return {QStringLiteral("粗心大意"), QStringLiteral("概念混淆"), QStringLiteral("审题不清"),
            QStringLiteral("思路不清"), QStringLiteral("计算错误")};
}

// Accepts a number or a text holding one, such as " 2 ", and gives 0 for everything else.
double ReviewBookPageState::level(const Json &question)
{
    const Json &value = json::member(question, "level");
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = json::text(value).trimmed().toDouble(&ok);
        // Qt parses "nan" and "inf" as valid doubles, so success alone is not enough here.
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return 0;
}

// Counts the stars whose index, from 0, is below the level. Level 1.5 lights stars 0 and 1, so a
// fraction rounds up; levels above 3 light three stars and negative ones none.
int ReviewBookPageState::litStars(double level)
{
    int lit = 0;
    for (int star = 0; star < 3; ++star) {
        if (star < level)
            ++lit;
    }
    return lit;
}

// Tapping star 0 gives level 1 and tapping star 2 gives level 3. With the level at 2 the third
// star is unlit, so the tap is sent; at 3 it is not. Taps on the first two stars are sent even
// when the level stays the same.
ReviewBookPageState::StarTap ReviewBookPageState::starTap(double level, int star)
{
    // A tap on the lit third star keeps the top level without telling the service again.
    return {star + 1, !(star == 2 && star < level)};
}

QString ReviewBookPageState::stemText(int position, const Json &question)
{
    return QString::number(position + 1) + u'.' + question::stemHtml(json::member(question, "content"));
}

QStringList ReviewBookPageState::optionTexts(const Json &question)
{
    QStringList lines;
    // Options are listed for single-choice questions only; another type gives no lines even when
    // its content has options.
    if (json::text(json::member(question, "qtype")) != QStringLiteral("单选题"))
        return lines;
    const Json &options = json::member(json::member(question, "content"), "options");
    if (!options.is_array())
        return lines;
    int i = 0;
    for (const Json &option : options)
        lines.append(OptionLayoutPlan::displayText(i++, json::shown(option)));
    return lines;
}

QString ReviewBookPageState::answerText(int position, const Json &question)
{
    QString answer = json::shown(json::member(question, "solution"));
    // The explanation stands in when there is no solution. Only this fallback has its line breaks
    // doubled, so "a<br>b" becomes "a<br><br>b"; a solution is shown as it came.
    if (answer.isEmpty())
        answer = json::shown(json::member(question, "explains"))
                     .replace(QStringLiteral("<br>"), QStringLiteral("<br><br>"));
    return QString::number(position + 1) + QStringLiteral("、") + answer;
}

// Like the other settings below, it only stores the value and announces it: changing it later does
// not load the book again.
void ReviewBookPageState::setTextbookId(qint64 id)
{
    if (_textbookId == id)
        return;
    _textbookId = id;
    Q_EMIT configChanged();
}

void ReviewBookPageState::setSubject(const QString &subject)
{
    if (_subject == subject)
        return;
    _subject = subject;
    Q_EMIT configChanged();
}

void ReviewBookPageState::setLessonId(std::optional<qint64> id)
{
    if (_lessonId == id)
        return;
    _lessonId = id;
    Q_EMIT configChanged();
}

QVariant ReviewBookPageState::lessonIdValue() const
{
    // An unset id is an invalid variant, which QML sees as undefined; the setter below turns that
    // back into no id.
    return _lessonId ? QVariant(*_lessonId) : QVariant();
}

void ReviewBookPageState::setLessonIdValue(const QVariant &id)
{
    if (!id.isValid() || id.isNull()) {
        setLessonId(std::nullopt);
        return;
    }
    // From QML a JavaScript number, exact to 2^53; from C++ any whole number.
    if (id.typeId() == QMetaType::Double) {
        setLessonId(QmlId::fromNumber(id.toDouble()));
        return;
    }
    // A value that gives no whole number clears the id, which means the first lesson will be
    // chosen.
    setLessonId(json::integer(json::fromVariant(id)));
}

void ReviewBookPageState::setRouteId(int id)
{
    if (_routeId == id)
        return;
    _routeId = id;
    Q_EMIT configChanged();
}

void ReviewBookPageState::componentComplete()
{
    // Loading waits until QML has assigned the initial properties, since the request uses the
    // textbook id and its reply handler the lesson id and the subject.
    getReviewBookList();
}

bool ReviewBookPageState::hasQuestions() const
{
    return !_holder->questions(_selectedIndex).empty();
}

bool ReviewBookPageState::answerSwitch() const
{
    // The switch is kept on the lesson, so each lesson has its own and shows it again when the
    // student comes back to it.
    return json::member(_holder->lesson(_selectedIndex), "isOpenAnswerSwitch") == Json(true);
}

// Rebuilds all three models from the provider's current data. The signal comes last, so that
// bindings on hasQuestions or answerSwitch are evaluated when the models already agree with them.
void ReviewBookPageState::refresh()
{
    _lessons->refresh(_holder->lessonList());
    const Json &questions = _holder->questions(_selectedIndex);
    _cards->refresh(questions, _reasonStrList);
    _answers->refresh(questions, answerSwitch());
    Q_EMIT contentChanged();
}

void ReviewBookPageState::getReviewBookList()
{
    _holder->getReviewBookList(
        this, [this](const Json &lessons) { onFirstLoad(lessons); }, _textbookId);
    // Shows the provider's present content at once, without waiting for the reply.
    refresh();
}

// Settles the selection, the reason labels and the reason flags once the lessons are in. With no
// lesson id the first lesson is chosen; an id that matches nothing leaves the selected index as it
// was.
void ReviewBookPageState::onFirstLoad(const Json &lessons)
{
    if (!lessons.empty()) {
        if (!_lessonId) {
            _selectedIndex = 0;
            _holder->setSelected(0, true);
        } else {
            std::optional<int> matched;
            for (size_t i = 0; i < lessons.size(); ++i) {
                // Both sides are optionals. The wanted id is set in this branch, so a lesson whose
                // id is missing or not a whole number cannot match.
                if (json::integer(json::member(lessons[i], "id")) == _lessonId) {
                    _holder->setSelected(int(i), true);
                    matched = int(i);
                }
            }
            if (matched) {
                _selectedIndex = *matched;
                const Json &chosen = lessons[size_t(*matched)];
                // 0 stands for nothing to print: printData answers it with a toast. A lesson
                // without questions gets it even though it has an id.
                _holder->setPrintLessonId(_holder->questions(*matched).empty()
                                              ? 0
                                              : json::integer(json::member(chosen, "id")).value_or(0));
            }
        }
    }
    // The labels have to be in place before the flags are set and the cards rebuilt below, as both
    // go by this list.
    if (const QStringList labels = setReasonStrList(_subject); labels != _reasonStrList) {
        _reasonStrList = labels;
        Q_EMIT reasonStrListChanged();
    }
    // Covers every lesson and not just the selected one, so lessonTapped can switch without
    // preparing anything.
    for (int l = 0; l < int(lessons.size()); ++l) {
        const int count = int(_holder->questions(l).size());
        for (int q = 0; q < count; ++q)
            _holder->setReasonFlags(l, q, _reasonStrList);
    }
    refresh();
}

void ReviewBookPageState::leave()
{
    Navigator &navigator = Navigator::instance();
    // With a known route still on the stack, that very route is removed, even if another page lies
    // above it. Without one (0), or when it is already gone, the top route is popped.
    if (_routeId != 0 && navigator.contains(quint64(_routeId)))
        navigator.removeRoute(quint64(_routeId));
    else
        navigator.pop();
}

void ReviewBookPageState::back()
{
    leave();
}

void ReviewBookPageState::closePage()
{
    leave();
}

void ReviewBookPageState::printTapped()
{
    printData(_holder->printLessonId());
}

void ReviewBookPageState::printData(qint64 id)
{
    // No request is made for 0; the student is told that the book is empty.
    if (id == 0) {
        Toast::show(this, QString::fromUtf8(emptyBook));
        return;
    }
    Json params = Json::object();
    params["id"] = id;
    params["types"] = reviewTypes;
    PrintOutcome::send(this, QStringLiteral("PrintApply"), params);
}

void ReviewBookPageState::lessonTapped(int row)
{
    // The provider decides whether the row can be selected. On a refusal the index stays, so the
    // cards keep matching the marked lesson.
    if (!_holder->selectLesson(row))
        return;
    _selectedIndex = row;
    refresh();
}

void ReviewBookPageState::answerSwitchChanged(bool on)
{
    // There is no lesson at the index, for instance while the list is empty, so there is nothing
    // to keep the switch on.
    if (_holder->lesson(_selectedIndex).is_null())
        return;
    _holder->setAnswerSwitch(_selectedIndex, on);
    refresh();
}

// The two ids a report needs, or nothing when either is not a whole number. The tap then keeps its
// effect on the page, but the service is not told; the log shows both raw values.
std::optional<std::pair<qint64, qint64>> ReviewBookPageState::reportIds(const Json &question) const
{
    const auto lesson = json::integer(json::member(question, "lesson_id"));
    const auto id = json::integer(json::member(question, "question_id"));
    if (!lesson || !id) {
        qWarning().noquote() << "Review question not reported: its ids"
                             << json::qs(json::dump(json::member(question, "lesson_id")))
                             << json::qs(json::dump(json::member(question, "question_id")))
                             << "are not whole numbers";
        return std::nullopt;
    }
    return std::pair{*lesson, *id};
}

// With level 1 and a tap on star 2, level 3 is stored and shown at once, then reported along with
// the old value 1. A question that does not exist or a star outside 0 to 2 is ignored.
void ReviewBookPageState::starTapped(int question, int star)
{
    const Json &q = _holder->question(_selectedIndex, question);
    if (q.is_null() || star < 0 || star > 2)
        return;
    const StarTap tap = starTap(level(q), star);
    // A copy, taken before setLevel: the question is a reference into the provider's data, and the
    // old value could not be read from it afterwards. It is kept as raw JSON, so a text or a
    // missing level stays what it was.
    const Json before = json::member(q, "level");
    _holder->setLevel(_selectedIndex, question, tap.level);
    refresh();
    if (!tap.sent)
        return;
    // The question is looked up again, because the reference from above need not hold after the
    // change and the refresh.
    if (const auto ids = reportIds(_holder->question(_selectedIndex, question)))
        _holder->updateStarLevel(ids->first, ids->second, tap.level, {_selectedIndex, question, before});
}

void ReviewBookPageState::reasonTapped(int question, int label)
{
    // The label is an index into the current list, which is empty until the first load is done; a
    // tap before that is ignored.
    if (_holder->question(_selectedIndex, question).is_null() || label < 0 || label >= _reasonStrList.size())
        return;
    const QString text = _reasonStrList[label];
    // Returns the state after the toggle, so its opposite is the earlier state that goes with the
    // report.
    const bool on = _holder->toggleReason(_selectedIndex, question, text);
    refresh();
    if (const auto ids = reportIds(_holder->question(_selectedIndex, question)))
        _holder->updateReason(ids->first, ids->second, text, {_selectedIndex, question, !on});
}

#include "moc_review_book_page_state.cpp"
