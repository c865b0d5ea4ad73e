/*
 * Fetches a filtered lesson list and keeps the print choices that go with it. A delayed start
 * leads to fetchData, which sends the current ids; store then takes the reply, adopts the filter
 * ids it names and rebuilds the print states. Changing an id here does not fetch by itself: the
 * new value goes out with the next fetchData.
 */
#include "providers/list_provider.h"

#include "build_settings.h"
#include "utils/agent.h"
#include "utils/scheduler.h"

#include <cmath>

namespace {

// Filter rows and the reply keys that name the service's choice for them.
struct FilterKey
{
    const char *row;
    const char *replyId;
};
// The order must match the `ids` array in store, which pairs the two by position.
constexpr FilterKey filterKeys[] = {
    {"versions", "version_id"}, {"grades", "grade_id"}, {"terms", "term_id"}, {"types", "type_id"}};

} // namespace

ListProvider::ListProvider(QObject *parent) : Provider(parent) {}

ListProvider::ListProvider(qint64 sectionId, qint64 subjectId, QObject *parent)
    : Provider(parent), _sectionId(sectionId), _subjectId(subjectId)
{
    init();
}

void ListProvider::componentComplete()
{
    init();
}

void ListProvider::init()
{
    // Both the constructor with ids and componentComplete lead here; the flag keeps the first
    // fetch from being planned twice.
    if (_initStarted)
        return;
    _initStarted = true;
    // The parameters are built when the delay ends, so ids set in the meantime still go into the
    // first request.
    Scheduler::instance().after(this, initDelay, [this] { fetchData(); });
}

void ListProvider::setSectionId(qint64 id)
{
    if (_sectionId == id)
        return;
    _sectionId = id;
    notifyListeners();
}

void ListProvider::setSubjectId(qint64 id)
{
    if (_subjectId == id)
        return;
    _subjectId = id;
    notifyListeners();
}

Json ListProvider::lessons() const
{
    // The stored reply may be something other than a map, and operator[] on a const map needs an
    // existing key, hence the checks in this order.
    if (_data.is_object() && _data.contains("lessons") && _data["lessons"].is_array())
        return _data["lessons"];
    return Json::array();
}

std::optional<qint64> ListProvider::filterId(const QString &key) const
{
    if (key == QLatin1String("versions"))
        return _versionId;
    if (key == QLatin1String("grades"))
        return _gradeId;
    if (key == QLatin1String("terms"))
        return _termId;
    if (key == QLatin1String("types"))
        return _typeId;
    return std::nullopt;
}

Json ListProvider::requestParams() const
{
    Json params = Json::object();
    params["section_id"] = _sectionId;
    params["subject_id"] = _subjectId;
    params["version_id"] = _versionId;
    params["grade_id"] = _gradeId;
    params["term_id"] = _termId;
    params["type_id"] = _typeId;
    params["app_version"] = BuildSettings::appVersion;
    return params;
}

void ListProvider::fetchData()
{
    // The previous data stays in place while loading; store replaces it.
    _loading = true;
    _error = false;
    notifyListeners();
    Agent::instance().asyncCall(QStringLiteral("lessonList"), requestParams(), this,
                                [this](const Json &reply) { store(reply); });
}

void ListProvider::store(const Json &reply)
{
    _data = reply;
    _dataMap = reply.is_object() ? json::toVariant(reply).toMap() : QVariantMap();
    ++_dataSerial;
    // Anything but a map is as much a failure as an error map.
    _error = !reply.is_object() || reply.contains("errno");
    _loading = false;
    notifyListeners();

    // A failed or empty reply has already replaced the data, but leaves the filter ids and print
    // states as they were.
    if (_error || reply.empty())
        return;
    qint64 *ids[] = {&_versionId, &_gradeId, &_termId, &_typeId};
    for (int i = 0; i < 4; ++i) {
        const char *key = filterKeys[i].replyId;
        // A reply that names no usable id for a row keeps the one held.
        if (reply.contains(key)) {
            if (const auto id = json::integer(reply[key]))
                *ids[i] = *id;
        }
    }
    // dealPrintController appends, so without the clearing the old states would stay in front and
    // each index would point at the wrong lesson.
    _printStates.clear();
    dealPrintController();
}

QStringList ListProvider::defaultSelection(bool isExercise)
{
    QStringList selected{QStringLiteral("textbook"), QStringLiteral("exam")};
    if (isExercise)
        selected.append(QStringLiteral("standard"));
    return selected;
}

bool ListProvider::isExercise(const Json &lesson)
{
    // get<bool> throws on other types, so the type is tested first; a number 1 counts as false.
    return json::has(lesson, "is_exercise") && lesson["is_exercise"].is_boolean() &&
           lesson["is_exercise"].get<bool>();
}

void ListProvider::dealPrintController()
{
    // One state per lesson in list order, so an index into the lessons is also an index into the
    // print states.
    for (const Json &lesson : lessons())
        _printStates.append({true, defaultSelection(isExercise(lesson))});
    notifyListeners();
}

// Neither notifies nor fetches, and an unknown key is ignored. The next good reply may overwrite
// the id.
void ListProvider::updateFilter(const QString &key, qint64 id)
{
    if (key == QLatin1String("versions"))
        _versionId = id;
    else if (key == QLatin1String("grades"))
        _gradeId = id;
    else if (key == QLatin1String("terms"))
        _termId = id;
    else if (key == QLatin1String("types"))
        _typeId = id;
}

void ListProvider::printData(qint64 lessonId, const QStringList &names, QObject *context, Done done)
{
    Json types = Json::array();
    for (const QString &name : names)
        types.push_back(json::str(name));
    Json params = Json::object();
    params["id"] = lessonId;
    // The names travel as JSON text inside one string parameter, such as ["textbook","exam"], not
    // as a nested list.
    params["types"] = json::dump(types);
    Agent::instance().asyncCall(QStringLiteral("PrintApply"), params, context, std::move(done));
}

void ListProvider::setPrintHide(int index, bool hide)
{
    if (index < 0 || index >= _printStates.size() || _printStates[index].printHide == hide)
        return;
    _printStates[index].printHide = hide;
    notifyListeners();
}

void ListProvider::toggleSelected(int index, const QString &material)
{
    if (index < 0 || index >= _printStates.size())
        return;
    // A material switched back on goes to the end: toggling "textbook" twice turns textbook, exam
    // into exam, textbook.
    QStringList &selected = _printStates[index].selected;
    if (selected.contains(material))
        selected.removeAll(material);
    else
        selected.append(material);
    notifyListeners();
}

#include "moc_list_provider.cpp"
