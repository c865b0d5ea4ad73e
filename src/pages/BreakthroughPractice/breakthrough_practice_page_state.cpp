/*
 * Keeps the practice page in step with the practice holder. When the holder signals a change,
 * holderNotified() finds the chosen row, rebuilds both row models and then tells QML, so QML reads
 * finished rows. Taps travel the other way: they change the holder's current lesson or start a
 * request, and the result returns through that same signal. A first load also picks a lesson,
 * which can cost a second request, while later loads keep the student's choice. Leaving the route
 * empties the holder through the leave watch.
 */
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"

#include "base/provider_create.h"
#include "components/toast.h"
#include "pages/BreakthroughPractice/pdf_preview.h"
#include "pages/BreakthroughPractice/practice_look.h"
#include "pages/print_outcome.h"
#include "providers/login_provider.h"
#include "routes/navigator.h"
#include "utils/scheduler.h"

#include <QCoreApplication>
#include <QDebug>
#include <functional>

namespace {

// Reads a missing or non-integer value as 0, so a card without a result counts 0 rights and 0
// wrongs instead of failing.
qint64 number(const Json &map, const char *key)
{
    return json::integer(json::member(map, key)).value_or(0);
}

// Brings the state kept beside a model's rows in line with `now`, telling `changed` of each
// row whose state moved.
template <class State, class Now>
void syncStates(QList<State> &states, int rows, Now now, const std::function<void(int)> &changed)
{
    // Drops the states of rows that are gone, so the loop below can only meet `row ==
    // states.size()` for a row that is new. With 3 states and 5 rows, rows 0 to 2 are compared,
    // while 3 and 4 are appended without a call to `changed`. States are matched by position, not
    // by the identity of the row.
    states.resize(qMin(states.size(), qsizetype(rows)));
    for (int row = 0; row < rows; ++row) {
        const State state = now(row);
        if (row == states.size()) {
            states.append(state);
        } else if (!(state == states[row])) {
            states[row] = state;
            changed(row);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PracticeLessonModel

PracticeLessonModel::PracticeLessonModel(BreakthroughPracticePageState *page)
    : RowSyncModel(page), _page(page)
{}

PracticeLessonModel::RowState PracticeLessonModel::rowState(int row) const
{
    const auto id = json::integer(json::member(rowAt(row), "id"));
    // A lesson without a whole-number id is never chosen, whatever the holder's current lesson is.
    return {_page->isLessonOpen(row), id && *id == _page->holder()->currentLessonId()};
}

QVariant PracticeLessonModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case TitleRole:
        return QStringLiteral("第%1讲 ").arg(row + 1) + json::shown(json::member(rowAt(row), "name"));
    case OpenRole:
        return rowState(row).open;
    case ChosenRole:
        return rowState(row).chosen;
    default:
        return {};
    }
}

QHash<int, QByteArray> PracticeLessonModel::roleNames() const
{
    return {{TitleRole, "title"}, {OpenRole, "open"}, {ChosenRole, "chosen"}};
}

void PracticeLessonModel::refresh()
{
    // Rows come first because rowState() reads them. A new lesson status or current lesson leaves
    // the row data itself unchanged, so the states are compared separately to get those roles
    // announced.
    syncRows(_page->holder()->lessonList());
    // Open and chosen live beside the rows.
    syncStates(
        _states, rowCount(), [this](int row) { return rowState(row); },
        [this](int row) {
            rowsChanged(row, row, {OpenRole, ChosenRole});
        });
}

// ---------------------------------------------------------------------------------------------
// PracticeCardModel

PracticeCardModel::PracticeCardModel(BreakthroughPracticePageState *page) : RowSyncModel(page), _page(page) {}

const Json &PracticeCardModel::practice(int row) const
{
    return json::member(rowAt(row), "practice");
}

bool PracticeCardModel::isStandard(int row) const
{
    // A row without a boolean flag counts as personal, and so does a row outside the list; callers
    // taking a row from QML check the range first.
    const Json &standard = json::member(rowAt(row), "standard");
    return standard.is_boolean() && standard.get<bool>();
}

int PracticeCardModel::exclusiveIndex(int row) const
{
    return isStandard(row) ? -1 : int(json::integer(json::member(rowAt(row), "index")).value_or(-1));
}

PracticeCardModel::RowState PracticeCardModel::rowState(int row) const
{
    if (isStandard(row))
        return {};
    const Json &p = practice(row);
    // Only the first personal card can be appearing, and only while the holder's flag is up. A
    // standard card has returned above with both states false.
    return {PracticeLook::isNewGeneration(json::shown(json::member(p, "create_time")),
                                          json::shown(json::member(p, "finish_time")),
                                          Scheduler::instance().now()),
            exclusiveIndex(row) == 0 && _page->holder()->animationFlag()};
}

QVariant PracticeCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const bool standard = isStandard(row);
    const Json &p = practice(row);
    // The standard practice carries its result itself, a personal one in its "stat".
    const Json &result = standard ? p : json::member(p, "stat");
    const qint64 rights = number(result, "rights");
    const qint64 wrongs = number(result, "wrongs");
    const bool answered = PracticeLook::answered(rights, wrongs);
    // An absent date gives an empty text, not a suffix standing alone.
    auto dated = [&p](const char *key, const QString &what) {
        const QString date = json::shown(json::member(p, key));
        return date.isEmpty() ? QString() : date + what;
    };
    switch (role) {
    case IsStandardRole:
        return standard;
    case ExclusiveIndexRole:
        return exclusiveIndex(row);
    case TitleRole:
        return standard ? PracticeLook::standardTitle(p)
                        : PracticeLook::exclusiveTitle(p, exclusiveIndex(row));
    case AmountRole:
        return QStringLiteral("共 %1 题").arg(number(p, "amount"));
    case ScoreRole:
        return PracticeLook::score(number(result, "score"), answered).toMap();
    case RightRole:
        return PracticeLook::rights(rights, answered).toMap();
    case WrongRole:
        return PracticeLook::wrongs(wrongs, answered).toMap();
    case CreateTextRole:
        return standard ? QString() : dated("create_time", QStringLiteral(" 生成"));
    case FinishTextRole:
        return dated("finish_time", QStringLiteral(" 完成"));
    case IsNewRole:
        return rowState(row).isNew;
    case AppearingRole:
        return rowState(row).appearing;
    default:
        return {};
    }
}

QHash<int, QByteArray> PracticeCardModel::roleNames() const
{
    return {{IsStandardRole, "isStandard"}, {ExclusiveIndexRole, "exclusiveIndex"},
            {TitleRole, "title"},           {AmountRole, "amount"},
            {ScoreRole, "scoreLook"},       {RightRole, "rightLook"},
            {WrongRole, "wrongLook"},       {CreateTextRole, "createText"},
            {FinishTextRole, "finishText"}, {IsNewRole, "isNew"},
            {AppearingRole, "appearing"}};
}

void PracticeCardModel::refresh()
{
    const BreakthroughPracticeProvider *holder = _page->holder();
    Json rows = Json::array();
    for (const Json &p : holder->standardList())
        rows.push_back(Json{{"standard", true}, {"practice", p}});
    // Personal cards are numbered apart from their rows. With one standard and two personal
    // practices, rows 0, 1 and 2 have exclusive indexes -1, 0 and 1.
    int index = 0;
    for (const Json &p : holder->exclusiveList())
        rows.push_back(Json{{"standard", false}, {"index", index++}, {"practice", p}});
    syncRows(rows);
    // The badge reads the clock, the appearance the holder's flag.
    syncStates(
        _states, rowCount(), [this](int row) { return rowState(row); },
        [this](int row) {
            rowsChanged(row, row, {IsNewRole, AppearingRole});
        });
}

// ---------------------------------------------------------------------------------------------
// BreakthroughPracticePageState

BreakthroughPracticePageState::BreakthroughPracticePageState(QObject *parent)
    : QObject(parent), _holder(ProviderCreate::get<BreakthroughPracticeProvider>()),
      _lessons(new PracticeLessonModel(this)), _cards(new PracticeCardModel(this))
{
    connect(_holder, &Provider::changed, this, &BreakthroughPracticePageState::holderNotified);
    // However the page's route goes, its visit ends: the next one starts loading.
    connect(&_leaveWatch, &RouteLeaveWatch::left, this, [this] { _holder->resetData(); });
    // The holder outlives pages and may already have data, so the models are filled once without
    // waiting for its next signal. Both models must exist by now.
    holderNotified();
}

void BreakthroughPracticePageState::setTextbookId(qint64 id)
{
    if (_textbookId == id)
        return;
    // Setting the textbook loads nothing by itself; the new value is used by the next request.
    _textbookId = id;
    Q_EMIT configChanged();
}

void BreakthroughPracticePageState::setLessonsStatus(const Json &status)
{
    // Anything but an array becomes an empty one, which makes every lesson count as open. The
    // lesson rows are refreshed here because the holder does not signal this change.
    _lessonsStatus = status.is_array() ? status : Json::array();
    _lessons->refresh();
    Q_EMIT configChanged();
}

void BreakthroughPracticePageState::setRouteId(int id)
{
    if (_routeId == id)
        return;
    _routeId = id;
    _leaveWatch.watch(quint64(id));
    Q_EMIT configChanged();
}

void BreakthroughPracticePageState::componentComplete()
{
    // QML has assigned the initial properties by now, so the first load sees the textbook and the
    // lesson statuses. Loading from the constructor would use textbook 0.
    getBreakthroughList(true);
}

bool BreakthroughPracticePageState::isLessonOpen(int row) const
{
    // The clamp keeps a negative row from turning into a huge index, so -1 answers for row 0. With
    // statuses 0 and 1 for three lessons, row 0 is closed, row 1 is open, and row 2 is open
    // because it has no status.
    return !json::isNumber(json::member(json::element(_lessonsStatus, size_t(qMax(row, 0))), "status"), 0);
}

void BreakthroughPracticePageState::holderNotified()
{
    // The index is settled before contentChanged goes out, so a listener never sees new rows with
    // the old choice.
    followCurrentLesson();
    _lessons->refresh();
    _cards->refresh();
    Q_EMIT contentChanged();
}

void BreakthroughPracticePageState::followCurrentLesson()
{
    // The row that counts as chosen is the holder's current lesson, whichever reply set it.
    const Json &lessons = _holder->lessonList();
    for (size_t i = 0; i < lessons.size(); ++i) {
        // An id that is missing or not whole matches nothing. If no lesson matches, the previous
        // index stays; if several do, the last one wins.
        if (json::integer(json::member(lessons[i], "id")) == _holder->currentLessonId())
            _selectedLessonIndex = int(i);
    }
}

void BreakthroughPracticePageState::getBreakthroughList(bool isInit)
{
    // Left empty for a later load, so the reply does not run the first-load rule and move the
    // student back to the first open lesson.
    BreakthroughPracticeProvider::Loaded onLoaded;
    if (isInit)
        onLoaded = [this](const Json &lessons) { onFirstLoad(lessons); };
    _holder->getCourseAndPracticeList(this, std::move(onLoaded), _textbookId);
}

void BreakthroughPracticePageState::onFirstLoad(const Json &lessons)
{
    if (lessons.empty()) {
        _selectedLessonIndex = 0;
        return;
    }
    // The first open lesson, among the lessons there are; the first one when none is open.
    size_t k = 0;
    for (size_t i = 0; i < lessons.size(); ++i) {
        if (isLessonOpen(int(i))) {
            k = i;
            break;
        }
    }
    const auto id = json::integer(json::member(lessons[k], "id"));
    if (!id) {
        qWarning().noquote() << "Practice lesson not chosen: its id"
                             << json::qs(json::dump(json::member(lessons[k], "id")))
                             << "is not a whole number";
        return;
    }
    // Read before the next line overwrites it: this is the lesson the holder was on when the reply
    // arrived, and the test below needs it.
    const qint64 replied = _holder->currentLessonId();
    _holder->setCurrentLessonId(*id);
    _selectedLessonIndex = int(k);
    // The cards shown must be those of the lesson chosen.
    if (k != 0 || *id != replied)
        _holder->getCourseAndPracticeList(this, {}, _textbookId);
}

void BreakthroughPracticePageState::resetCountDown()
{
    ProviderCreate::get<LoginProvider>()->resetCountdown();
    Q_EMIT activityCounted();
}

void BreakthroughPracticePageState::leave()
{
    Navigator &navigator = Navigator::instance();
    // Removing by id takes out this page's route even when another lies above it. Without an id,
    // or once the route has gone, the top of the stack is popped instead.
    if (_routeId != 0 && navigator.contains(quint64(_routeId)))
        navigator.removeRoute(quint64(_routeId));
    else
        navigator.pop();
}

void BreakthroughPracticePageState::back()
{
    _holder->resetData();
    leave();
}

void BreakthroughPracticePageState::closePage()
{
    // Does not empty the holder itself, unlike back(); that is left to the leave watch, which
    // setRouteId() starts.
    leave();
}

void BreakthroughPracticePageState::retry()
{
    // Loads as the first time does, so the first open lesson is chosen again.
    getBreakthroughList(true);
}

void BreakthroughPracticePageState::lessonTapped(int row)
{
    const Json &lesson = json::element(_holder->lessonList(), size_t(qMax(row, 0)));
    // The negative row needs its own test, because the clamp above would have fetched lesson 0 for
    // it.
    if (row < 0 || lesson.is_null())
        return;
    if (!isLessonOpen(row)) {
        Toast::show(this, QStringLiteral("暂未开放～"));
        return;
    }
    // A tap on a closed lesson has returned by now and does not count as activity, whereas a tap
    // on the lesson already chosen does count but loads nothing.
    resetCountDown();
    if (row == _selectedLessonIndex)
        return;
    const auto id = json::integer(json::member(lesson, "id"));
    if (!id) {
        qWarning().noquote() << "Practice lesson not opened: its id"
                             << json::qs(json::dump(json::member(lesson, "id"))) << "is not a whole number";
        return;
    }
    _selectedLessonIndex = row;
    // The request is given the textbook but no lesson, so the holder must know the new lesson
    // before the load starts.
    _holder->setCurrentLessonId(*id);
    getBreakthroughList(false);
}

// There are three outcomes. A standard practice goes by the current lesson's id, a personal one
// without an id gives 0, and an id that is not whole gives nothing, which stops the caller. The 0
// is passed on, and printPractice() answers it with a toast.
std::optional<qint64> BreakthroughPracticePageState::practiceId(int row) const
{
    if (_cards->isStandard(row))
        return _holder->currentLessonId();
    const Json &value = json::member(_cards->practice(row), "id");
    if (value.is_null())
        return 0;
    const auto id = json::integer(value);
    if (!id)
        qWarning().noquote() << "Practice not opened: its id" << json::qs(json::dump(value))
                             << "is not a whole number";
    return id;
}

void BreakthroughPracticePageState::answerTapped(int row)
{
    if (row < 0 || row >= _cards->rowCount())
        return;
    resetCountDown();
    const std::optional<qint64> id = practiceId(row);
    if (!id)
        return;
    const bool standard = _cards->isStandard(row);
    Json args = Json::object();
    args["id"] = *id;
    args["type"] = standard ? 1 : 2;
    args["name"] = json::str(
        standard ? QStringLiteral("强化练习")
                 : PracticeLook::exclusiveTitle(_cards->practice(row), _cards->exclusiveIndex(row)));
    // Back from the answer page, the cards show the marks given there.
    Navigator::instance().pushNamed(QStringLiteral("breakthroughAnswer"), args, this,
                                    [this](const QVariant &) {
                                        // Once the marks given there are in.
                                        _holder->afterMarks(this, [this] { getBreakthroughList(false); });
                                    });
}

void BreakthroughPracticePageState::printTapped(int row)
{
    if (row < 0 || row >= _cards->rowCount())
        return;
    resetCountDown();
    const std::optional<qint64> id = practiceId(row);
    if (!id)
        return;
    showPrintPreviewDialog(json::shown(json::member(_cards->practice(row), "url")), *id,
                           _cards->isStandard(row) ? 1 : 2);
}

void BreakthroughPracticePageState::generateTapped()
{
    resetCountDown();
    // The text handed to the callback is dropped in favour of one fixed message. New cards arrive
    // through the holder's change signal.
    _holder->createPersonalPractice(this, _textbookId, [this](const QString &) {
        Toast::show(this, QString::fromUtf8(generationFailed));
    });
}

void BreakthroughPracticePageState::appearanceShown()
{
    _holder->startAppearance();
}

PdfPreview *BreakthroughPracticePageState::showPrintPreviewDialog(const QString &url, qint64 id, int type)
{
    qDebug().noquote() << "openUrl: " + url;
    // The preview outlives the page: a fetch still running when the page is left writes its file.
    auto *preview = new PdfPreview(url, id, type, QCoreApplication::instance());
    // The page is the receiver, so a preview that outlives it no longer files a print request
    // through this connection.
    connect(preview, &PdfPreview::submitRequested, this, [this](qint64 practice, int kind) {
        resetCountDown();
        printData(practice, kind);
    });
    const quint64 dialog =
        Navigator::instance().showDialog(QStringLiteral("PdfPreviewDialog"),
                                         {{QStringLiteral("preview"), QVariant::fromValue(preview)}}, this);
    // The preview has not been started, so no fetch is running and it can be deleted at once.
    if (dialog == 0) {
        delete preview;
        return nullptr;
    }
    // Started after the dialog opens because the preview needs the dialog's id to notice when it
    // closes.
    preview->start(dialog);
    return preview;
}

void BreakthroughPracticePageState::printData(qint64 id, int type)
{
    printPractice(this, id, type);
}

void BreakthroughPracticePageState::printPractice(QObject *context, qint64 id, int type, PrintFrom from)
{
    const bool answerPage = from == PrintFrom::AnswerPage;
    qDebug().noquote() << "请求打印id==" + QString::number(id);
    // 0 stands for a practice without an id, so nothing is sent.
    if (id == 0) {
        Toast::show(context, QStringLiteral("强化练习空空如也呢"));
        return;
    }
    Json params = Json::object();
    params["id"] = id;
    // Type 1 goes to printApply with its "types" field, and any other type goes to exercisePrint
    // with the id alone. `from` changes just the label of the log line, not the request.
    if (type == 1) {
        params["types"] = "standard";
        PrintOutcome::send(context, QStringLiteral("printApply"), params, {},
                           answerPage ? QStringLiteral("printResult===") : QStringLiteral("打印结果2=="));
    } else {
        PrintOutcome::send(context, QStringLiteral("exercisePrint"), params, {},
                           answerPage ? QStringLiteral("exercisePrintResult===")
                                      : QStringLiteral("打印结果=="));
    }
}

#include "moc_breakthrough_practice_page_state.cpp"
