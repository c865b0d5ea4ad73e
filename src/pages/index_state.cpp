/*
 * Holds the home page's data and turns it into what the page shows and opens. IndexState asks the
 * agent for "index", keeps the last good answer and derives names, pictures and course cards from
 * it on each read. IndexPageContentState runs the date line, triggers the fetches and maps taps to
 * routes. It looks cards up in the same stat() list that courses() is built from, so the positions
 * QML sends back match the cards shown. Returning from a course list or a lesson fetches again.
 */
#include "pages/index_state.h"

#include "base/provider_create.h"
#include "dilog/custom_dialog.h"
#include "providers/login_provider.h"
#include "routes/navigator.h"
#include "utils/agent.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <cmath>
#include <exception>

namespace {

const QString kPictures = QStringLiteral("qrc:/assets/images/index/");

bool allDigits(const QString &text)
{
    // Empty text would pass the loop below, so it is refused here. Only the ASCII digits 0 to 9
    // count, not the digits of other scripts.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

// ---- IndexState

void IndexState::fetchIndexData()
{
    // Listeners are told twice per fetch: now, with the old data still readable, and once the
    // answer has been handled.
    _loading = true;
    notifyListeners();
    Agent::instance().asyncCall(QStringLiteral("index"), Json::object(), this, [this](const Json &result) {
        try {
            // An error map, or anything that is not a map, leaves the held data.
            if (result.is_object() && !json::isErrorMap(result))
                _data = result;
        } catch (const std::exception &) {
        }
        // Outside the try, so a refused answer or an exception ends the loading state as well.
        _loading = false;
        notifyListeners();
    });
}

QString IndexState::name() const
{
    // Empty until a first good answer has been stored.
    return _data ? json::shown(json::member(*_data, "name")) : QString();
}

QString IndexState::avatar() const
{
    // Without data this is false, so the second picture shows until the first answer arrives.
    const bool male = _data && json::text(json::member(*_data, "gender")) == QStringLiteral("男");
    return kPictures +
           (male ? QStringLiteral("index-user-avatar-1.png") : QStringLiteral("index-user-avatar-2.png"));
}

QString IndexState::gradeArea() const
{
    // Returns early so that a page without data shows nothing instead of a lone "·".
    if (!_data)
        return QString();
    return json::shown(json::member(*_data, "grade")) + QStringLiteral("·") +
           json::shown(json::member(*_data, "area"));
}

QString IndexState::statDay() const
{
    return _data ? json::shown(json::member(*_data, "stat_day")) : QString();
}

Json IndexState::stat() const
{
    if (!_data)
        return Json::array();
    // Callers loop over and index the result without checking its kind, so anything but an array
    // becomes an empty one here.
    const Json list = json::member(*_data, "stat");
    return list.is_array() ? list : Json::array();
}

QString IndexState::neutralCourseIcon()
{
    return kPictures + QStringLiteral("index-stat-course.png");
}

QString IndexState::courseIcon(const Json &courseId)
{
    // Only digits go into a picture path: the service's text never names a file.
    QString id;
    // The id may come as a number or as text: 4 and "4" both give "index-stat-course-4.png". A
    // negative or fractional number leaves the id empty, and text such as "4a" fails the digit
    // check; both end at the neutral icon.
    if (courseId.is_number_integer() && courseId.get<qint64>() >= 0)
        id = QString::number(courseId.get<qint64>());
    else if (courseId.is_string())
        id = json::text(courseId);
    if (!allDigits(id))
        return neutralCourseIcon();
    return kPictures + QStringLiteral("index-stat-course-") + id + QStringLiteral(".png");
}

QVariantList IndexState::courses() const
{
    QVariantList list;
    // Cards keep the order of stat(), one entry per element, even if an element lacks its fields.
    // openItem relies on these positions, so filtering or sorting here would make taps open the
    // wrong item.
    for (const Json &course : stat()) {
        QVariantMap entry;
        entry.insert(QStringLiteral("icon"), courseIcon(json::member(course, "course_id")));
        entry.insert(QStringLiteral("course"), json::shown(json::member(course, "course")));
        entry.insert(QStringLiteral("time"), json::shown(json::member(course, "time")));
        QVariantList items;
        const Json rows = json::member(course, "items");
        // A course without a row array still gets its card, with an empty "items" list.
        if (rows.is_array()) {
            for (const Json &row : rows) {
                QVariantMap item;
                const QString desc = json::shown(json::member(row, "desc"));
                item.insert(QStringLiteral("name"), json::shown(json::member(row, "name")));
                item.insert(QStringLiteral("desc"), desc);
                item.insert(QStringLiteral("status"), json::shown(json::member(row, "status")));
                // A row takes its second line only when there is a description to put on it.
                item.insert(QStringLiteral("twoLine"), !desc.isEmpty());
                items.append(item);
            }
        }
        entry.insert(QStringLiteral("items"), items);
        list.append(entry);
    }
    return list;
}

// ---- IndexPageContentState

const QList<IndexPageContentState::Tile> &IndexPageContentState::tiles()
{
    // Built on the first call and shared afterwards, which is why a reference can be returned.
    static const QList<Tile> list{
        {QStringLiteral("初中数学"), QStringLiteral("index-20-2"), 20, 2, true, QStringLiteral("#FFFFFF")},
        {QStringLiteral("初中物理"), QStringLiteral("index-20-4"), 20, 4, true, QStringLiteral("#FFFFFF")},
        {QStringLiteral("初中化学"), QStringLiteral("index-20-5"), 20, 5, true, QStringLiteral("#FFFFFF")},
        {QStringLiteral("初中英语"), QStringLiteral("index-20-3"), 20, 3, false, QStringLiteral("#FFFFFF")},
        {QStringLiteral("初中科学"), QStringLiteral("index-20-9"), 20, 9, true, QStringLiteral("#FFFFFF")},
        {QStringLiteral("高中数学"), QStringLiteral("index-30-2"), 30, 2, false, QStringLiteral("#FFE9B0")},
        {QStringLiteral("高中物理"), QStringLiteral("index-30-4"), 30, 4, false, QStringLiteral("#FFE9B0")},
        {QStringLiteral("高中化学"), QStringLiteral("index-30-5"), 30, 5, false, QStringLiteral("#FFE9B0")},
        {QStringLiteral("高中英语"), QStringLiteral("index-30-3"), 30, 3, false, QStringLiteral("#FFE9B0")},
    };
    return list;
}

QVariantList IndexPageContentState::tileList() const
{
    QVariantList list;
    for (const Tile &t : tiles()) {
        // The keys are the names QML reads. One picture name gives two files: "index-20-2" becomes
        // "index-20-2-bg.png" and "index-20-2-icon.png".
        list.append(
            QVariantMap{{QStringLiteral("caption"), t.caption},
                        {QStringLiteral("background"), kPictures + t.picture + QStringLiteral("-bg.png")},
                        {QStringLiteral("icon"), kPictures + t.picture + QStringLiteral("-icon.png")},
                        {QStringLiteral("sectionId"), t.sectionId},
                        {QStringLiteral("subjectId"), t.subjectId},
                        {QStringLiteral("isShowInfo"), t.isShowInfo},
                        {QStringLiteral("captionColor"), t.captionColor}});
    }
    return list;
}

QString IndexPageContentState::dateLine(const QDateTime &time)
{
    // Monday comes first because QDate counts weekdays from 1 for Monday to 7 for Sunday: a
    // Wednesday is 3 and reads entry 2. An invalid date reports 0, which the bound below raises to
    // 1 so the lookup stays inside the table.
    static const char16_t *const weekdays[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                               u"星期五", u"星期六", u"星期日"};
    const QDate d = time.date();
    const QTime t = time.time();
    return QStringLiteral("%1月%2日 %3 %4:%5")
        .arg(d.month())
        .arg(d.day())
        .arg(QString::fromUtf16(weekdays[qBound(1, d.dayOfWeek(), 7) - 1]))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

IndexPageContentState::IndexPageContentState(QObject *parent) : QObject(parent)
{
    // Set at construction so the first binding reads a real date; the clock itself starts only in
    // componentComplete.
    _dateText = dateLine(Scheduler::instance().now());
}

void IndexPageContentState::setIndexState(IndexState *state)
{
    if (_indexState == state)
        return;
    // Held through a QPointer, which turns null if the state is destroyed first; users of it
    // therefore check before each call.
    _indexState = state;
    Q_EMIT indexStateChanged();
}

void IndexPageContentState::componentComplete()
{
    // A second completion would start another clock and another first fetch.
    if (_inserted)
        return;
    _inserted = true;
    // Time may have passed since the constructor set the text, so it is brought up to date before
    // the first tick.
    updateDate();
    _timer = Scheduler::instance().every(this, std::chrono::seconds(1), [this] { updateDate(); });
    Scheduler::instance().after(this, std::chrono::milliseconds(firstFetchDelayMs), [this] { refetch(); });
}

void IndexPageContentState::updateDate()
{
    const QString text = dateLine(Scheduler::instance().now());
    // The clock ticks every second but the text shows only minutes, so most ticks end here without
    // waking the bindings.
    if (text == _dateText)
        return;
    _dateText = text;
    Q_EMIT dateTextChanged();
}

void IndexPageContentState::refetch()
{
    if (_indexState)
        _indexState->fetchIndexData();
}

void IndexPageContentState::_nextPage(double sectionId, double subjectId, const QString &subject,
                                      bool isShowInfo)
{
    ProviderCreate::get<LoginProvider>()->resetCountdown();
    Json arguments = Json::object();
    // The ids become whole numbers again, since QML hands them over as doubles; a fraction would
    // be cut off.
    arguments["sectionId"] = qint64(sectionId);
    arguments["subjectId"] = qint64(subjectId);
    arguments["isShowInfo"] = isShowInfo;
    arguments["subject"] = json::str(subject);
    // The list may be closed after this page is gone, so the callback checks a guarded pointer.
    // The popped value is ignored; the return alone triggers the fetch.
    const QPointer<IndexPageContentState> self(this);
    Navigator::instance().pushNamed(QStringLiteral("list"), arguments, this, [self](const QVariant &) {
        if (self)
            self->refetch();
    });
}

std::optional<IndexPageContentState::Target> IndexPageContentState::itemTarget(const Json &course,
                                                                               const Json &item)
{
    // Only "lesson" and "review_book" lead somewhere. Any other type, or a missing main id, gives
    // no target, and openItem then opens nothing.
    const QString type = json::text(json::member(item, "type"));
    const QString subject = json::shown(json::member(course, "course"));
    if (type == QLatin1String("lesson")) {
        const std::optional<qint64> lessonId = json::integer(json::member(item, "data_id"));
        if (!lessonId)
            return std::nullopt;
        Json arguments = Json::object();
        arguments["lessonId"] = *lessonId;
        arguments["lesson_name"] = json::str(json::shown(json::member(item, "desc")));
        arguments["subject"] = json::str(subject);
        // The last value asks for a fetch on return: true for a lesson, false for a review book.
        return Target{QStringLiteral("lessonPageNew"), arguments, true};
    }
    if (type == QLatin1String("review_book")) {
        const std::optional<qint64> textbookId = json::integer(json::member(item, "textbook_id"));
        if (!textbookId)
            return std::nullopt;
        Json arguments = Json::object();
        arguments["textbookId"] = *textbookId;
        arguments["subject"] = json::str(subject);
        const std::optional<qint64> lessonId = json::integer(json::member(item, "lesson_id"));
        // Unlike the textbook id, the lesson id is optional here: the key is still sent, with null
        // as its value, so the route finds it in either case.
        arguments["lessonId"] = lessonId ? Json(*lessonId) : Json();
        return Target{QStringLiteral("review"), arguments, false};
    }
    return std::nullopt;
}

void IndexPageContentState::openItem(int course, int item)
{
    // Counts as activity even when the tap turns out to lead nowhere.
    ProviderCreate::get<LoginProvider>()->resetCountdown();
    if (!_indexState)
        return;
    // A local copy that the card reference below points into, so it must live until the target has
    // been built.
    const Json list = _indexState->stat();
    // Positions come from QML and the data may have been replaced since the cards were drawn, so
    // both are checked before indexing.
    if (course < 0 || course >= int(list.size()))
        return;
    const Json &card = list[course];
    const Json rows = json::member(card, "items");
    if (!rows.is_array() || item < 0 || item >= int(rows.size()))
        return;
    const std::optional<Target> target = itemTarget(card, rows[item]);
    if (!target)
        return;
    // Stays empty for targets that need no fetch on return.
    Navigator::PopCallback onPopped;
    if (target->refetchOnReturn) {
        const QPointer<IndexPageContentState> self(this);
        onPopped = [self](const QVariant &) {
            if (self)
                self->refetch();
        };
    }
    Navigator::instance().pushNamed(target->route, target->arguments, this, std::move(onPopped));
}

void IndexPageContentState::showLogoutDialog()
{
    // The dialog can outlive this page, so its callback holds the page through a guarded pointer.
    const QPointer<IndexPageContentState> self(this);
    showCustomDialog(
        QStringLiteral("取消"), QStringLiteral("确定"), QStringLiteral("确定退出登录吗？"), this,
        [self] {
            if (self)
                self->logout();
        },
        QStringLiteral("assets/images/notifaction.png"));
}

void IndexPageContentState::logout()
{
    // One sign-out at a time: a second press while "logout" runs sends nothing.
    if (_loggingOut)
        return;
    // Set before the call so that a press during the wait is stopped above. It is cleared on
    // refusal and stays set after a successful sign-out, when the login route replaces all others.
    _loggingOut = true;
    Agent::instance().asyncCall(QStringLiteral("logout"), Json::object(), this, [this](const Json &result) {
        try {
            // Only an error map with a number above zero counts as a refusal; any other answer
            // goes on to the login page.
            if (json::isErrorMap(result) && json::errorNumber(result) > 0) {
                // Refused: still signed in, the dialog stays, and a later press may try again.
                _loggingOut = false;
                return;
            }
            Navigator::instance().pushNamedAndRemoveAll(QStringLiteral("login"));
            exitTick();
        } catch (const std::exception &e) {
            // The exception ends here with a log line, so it doesn't travel into the agent that
            // runs the callback.
            qDebug().noquote() << QStringLiteral("计费数据异常: ") + QString::fromUtf8(e.what());
        }
    });
}

void IndexPageContentState::exitTick()
{
    ProviderCreate::get<LoginProvider>()->exitTick();
}

#include "moc_index_state.cpp"
