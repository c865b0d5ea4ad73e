/*
 * Keeps typed values in an INI file by storing each one as a tagged text and handing it back only
 * when the tag matches the type asked for. Setters pass through write() and getters through raw(),
 * so the format is decided in those two and the tag functions. StorageService holds the
 * process-wide store and timer in g_store and g_timer; init() has to succeed before sp() or
 * deviceUuid() is called.
 */
#include "base/storage_service.h"

#include "utils/scheduler.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {

// Stored form: "<type>:<payload>". The tag survives the INI format's loss of types.
const char *tagOf(SettingsStore::Type type)
{
    switch (type) {
    case SettingsStore::Type::Bool:
        return "bool";
    case SettingsStore::Type::Int:
        return "int";
    case SettingsStore::Type::String:
        return "string";
    case SettingsStore::Type::StringList:
        return "list";
    case SettingsStore::Type::None:
        break;
    }
    return "";
}

// Has to mirror tagOf(): a type known only there could be written, but its getter would report a
// type error.
SettingsStore::Type typeOfTag(QStringView tag)
{
    if (tag == u"bool")
        return SettingsStore::Type::Bool;
    if (tag == u"int")
        return SettingsStore::Type::Int;
    if (tag == u"string")
        return SettingsStore::Type::String;
    if (tag == u"list")
        return SettingsStore::Type::StringList;
    return SettingsStore::Type::None;
}

std::unique_ptr<SettingsStore> g_store;
// A QPointer, so it turns null by itself if the timer is destroyed elsewhere.
QPointer<ScheduledTimer> g_timer;

} // namespace

SettingsStore::SettingsStore(const QString &filePath)
    : _settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{}

QString SettingsStore::filePath() const
{
    return _settings->fileName();
}

// Has side effects: it creates the missing directory and syncs the settings with the disk.
bool SettingsStore::isUsable(QString *why) const
{
    const QFileInfo info(filePath());
    QDir dir = info.dir();
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        if (why)
            *why = QStringLiteral("cannot create %1").arg(dir.path());
        return false;
    }
    // Forces the disk access now, so that status() below reflects this file and not merely the
    // construction.
    _settings->sync();
    // A file that does not exist yet passes, since writability is tested only on an existing one.
    if (_settings->status() != QSettings::NoError || (info.exists() && !info.isWritable())) {
        if (why)
            *why = QStringLiteral("cannot read or write %1").arg(filePath());
        return false;
    }
    return true;
}

// An absent key, a value without a colon and an unknown tag all give None, so contains() is false
// for each of them.
SettingsStore::Type SettingsStore::typeOf(const QString &key) const
{
    const QVariant v = _settings->value(key);
    if (!v.isValid())
        return Type::None;
    const QString s = v.toString();
    const qsizetype colon = s.indexOf(u':');
    return colon < 0 ? Type::None : typeOfTag(QStringView(s).left(colon));
}

// Tells two failures apart: an absent key leaves `typeError` false, while a value with no tag or a
// different tag sets it. The flag is reset first, so callers may reuse the same variable.
std::optional<QString> SettingsStore::raw(const QString &key, Type wanted, bool *typeError) const
{
    if (typeError)
        *typeError = false;
    const QVariant v = _settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    const QString s = v.toString();
    const qsizetype colon = s.indexOf(u':');
    if (colon < 0 || typeOfTag(QStringView(s).left(colon)) != wanted) {
        if (typeError)
            *typeError = true;
        return std::nullopt;
    }
    // Cuts at the first colon only, so a payload may hold colons itself: "string:a:b" has its
    // colon at 6 and gives "a:b".
    return s.mid(colon + 1);
}

std::optional<bool> SettingsStore::getBool(const QString &key, bool *typeError) const
{
    const auto payload = raw(key, Type::Bool, typeError);
    if (!payload)
        return std::nullopt;
    // Any payload other than exactly "true" reads as false, without a type error.
    return *payload == u"true";
}

std::optional<qint64> SettingsStore::getInt(const QString &key, bool *typeError) const
{
    const auto payload = raw(key, Type::Int, typeError);
    if (!payload)
        return std::nullopt;
    bool ok = false;
    const qint64 value = payload->toLongLong(&ok);
    // A right tag is not enough: digits that do not parse or do not fit in 64 bits also count as a
    // type error.
    if (!ok) {
        if (typeError)
            *typeError = true;
        return std::nullopt;
    }
    return value;
}

std::optional<QString> SettingsStore::getString(const QString &key, bool *typeError) const
{
    return raw(key, Type::String, typeError);
}

std::optional<QStringList> SettingsStore::getStringList(const QString &key, bool *typeError) const
{
    const auto payload = raw(key, Type::StringList, typeError);
    if (!payload)
        return std::nullopt;
    QStringList list;
    // A payload that is not a JSON array gives an empty list, not nullopt; elements that are not
    // strings stay in as empty texts.
    const QJsonArray array = QJsonDocument::fromJson(payload->toUtf8()).array();
    list.reserve(array.size());
    for (const auto &e : array)
        list.append(e.toString());
    return list;
}

void SettingsStore::write(const QString &key, Type type, const QString &payload)
{
    _settings->setValue(key, QString::fromLatin1(tagOf(type)) + u':' + payload);
}

void SettingsStore::setBool(const QString &key, bool value)
{
    write(key, Type::Bool, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsStore::setInt(const QString &key, qint64 value)
{
    write(key, Type::Int, QString::number(value));
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    write(key, Type::String, value);
}

void SettingsStore::setStringList(const QString &key, const QStringList &value)
{
    // JSON keeps the item borders whatever characters the items hold; "a" and "b" are stored as
    // list:["a","b"].
    const QByteArray text = QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact);
    write(key, Type::StringList, QString::fromUtf8(text));
}

void SettingsStore::remove(const QString &key)
{
    _settings->remove(key);
}

void SettingsStore::sync()
{
    _settings->sync();
}

QString StorageService::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.ini");
}

bool StorageService::init(QString *error, const QString &filePath)
{
    auto store = std::make_unique<SettingsStore>(filePath.isEmpty() ? defaultFilePath() : filePath);
    if (!store->isUsable(error))
        return false;
    // Replaced only once the new store has passed the check, so a failed init() leaves an earlier
    // store in place.
    g_store = std::move(store);
    return true;
}

bool StorageService::isInitialized()
{
    return g_store != nullptr;
}

SettingsStore &StorageService::sp()
{
    Q_ASSERT_X(g_store, "StorageService::sp", "the settings store is opened at start-up");
    return *g_store;
}

ScheduledTimer *StorageService::timer()
{
    return g_timer;
}

// `timer` must not be the one already held, because that one is cancelled and queued for deletion
// first.
void StorageService::setTimer(ScheduledTimer *timer)
{
    cancelTimer();
    g_timer = timer;
}

void StorageService::cancelTimer()
{
    if (g_timer) {
        g_timer->cancel();
        // Deferred deletion lets the timer's own callback end up here without the object vanishing
        // beneath it.
        g_timer->deleteLater();
    }
    g_timer = nullptr;
}

std::optional<QString> StorageService::deviceUuid(bool *typeError)
{
    return sp().getString(QStringLiteral("device_uuid"), typeError);
}
