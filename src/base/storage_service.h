#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class ScheduledTimer;

// The key-value store of the application: booleans, integers, texts and lists of texts
// under text keys. QSettings alone gives every value back as text in the next process, so
// each value is written with its type and read back as exactly that type.
class SettingsStore
{
public:
    enum class Type { None, Bool, Int, String, StringList };

    explicit SettingsStore(const QString &filePath);

    // Whether the file can be read and written.
    bool isUsable(QString *why = nullptr) const;
    QString filePath() const;

    Type typeOf(const QString &key) const;
    bool contains(const QString &key) const { return typeOf(key) != Type::None; }

    // Each getter gives nothing when the key is absent. A value of another type also gives
    // nothing and sets `typeError`.
    std::optional<bool> getBool(const QString &key, bool *typeError = nullptr) const;
    std::optional<qint64> getInt(const QString &key, bool *typeError = nullptr) const;
    std::optional<QString> getString(const QString &key, bool *typeError = nullptr) const;
    std::optional<QStringList> getStringList(const QString &key, bool *typeError = nullptr) const;

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    // Writes pending changes to disk.
    void sync();

private:
    std::optional<QString> raw(const QString &key, Type wanted, bool *typeError) const;
    void write(const QString &key, Type type, const QString &payload);

    std::unique_ptr<QSettings> _settings;
};

// The one handle on the settings store, and the metering timer of the signed-in student.
class StorageService
{
public:
    // Opens the store at the user's configuration location (or at `filePath`). Returns false
    // with the reason when it cannot be used.
    static bool init(QString *error = nullptr, const QString &filePath = QString());
    static SettingsStore &sp();
    static bool isInitialized();

    // The 60-second metering timer; cancelled before a new one is set.
    static ScheduledTimer *timer();
    static void setTimer(ScheduledTimer *timer);
    static void cancelTimer();

    // The stored device id, or nothing on a fresh installation. A stored value that is not
    // text is a type error.
    static std::optional<QString> deviceUuid(bool *typeError = nullptr);

    static QString defaultFilePath();
};
