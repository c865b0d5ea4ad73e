/*
 * Checks a typed settings store: values keep their types across processes, a read of the wrong
 * type is reported, and so is a location that cannot be used. The binary has two roles. Started
 * with "--read" and a path it checks the stored values and answers through its exit code;
 * otherwise it runs the tests, one of which starts it again in the first role.
 */
#include "base/storage_service.h"
#include "tests/support/test_env.h"

#include <QProcess>
#include <QTest>

// The typed settings store. Types must survive a new process: QSettings alone reads every
// value back as text there, so the check runs this binary again to read what it wrote.
class TestSettings : public QObject
{
    Q_OBJECT

    static int readerMain(const QString &path)
    {
        SettingsStore store(path);
        // The values are picked to be easily confused: "5" is text that looks like a number, "one"
        // is a list of a single entry, and "positions" holds a comma, non-ASCII text and an empty
        // entry.
        const bool ok =
            store.getBool("flag") == std::optional<bool>(true) &&
            store.getInt("loginId") == std::optional<qint64>(5) &&
            store.getString("five") == std::optional<QString>("5") &&
            store.getStringList("one") == std::optional<QStringList>(QStringList{"only"}) &&
            store.getStringList("positions") == std::optional<QStringList>(QStringList{"a,b", "中文", ""}) &&
            store.typeOf("loginId") == SettingsStore::Type::Int && !store.getString("loginId") &&
            !store.contains("absent");
        return ok ? 0 : 3;
    }

private Q_SLOTS:
    void typesSurviveANewProcess()
    {
        TempSettings settings;
        SettingsStore &sp = StorageService::sp();
        sp.setBool("flag", true);
        sp.setInt("loginId", 5);
        sp.setString("five", "5");
        sp.setStringList("one", {"only"});
        sp.setStringList("positions", {"a,b", "中文", ""});
        // The other process sees only what is in the file, so the values must be written out
        // before it starts.
        sp.sync();

        QProcess reader;
        reader.start(QCoreApplication::applicationFilePath(), {"--read", settings.filePath()});
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(reader.exitCode(), 0);
    }

    void readsOfAnotherTypeAreTypeErrors()
    {
        TempSettings settings;
        SettingsStore &sp = StorageService::sp();
        QVERIFY(!StorageService::deviceUuid().has_value()); // a fresh installation has none
        sp.setInt("device_uuid", 7);
        bool typeError = false;
        // Empty as for a missing key; the flag is what tells a wrong type from an absent value.
        QVERIFY(!StorageService::deviceUuid(&typeError).has_value());
        QVERIFY(typeError);
        sp.setString("device_uuid", "abc");
        QCOMPARE(StorageService::deviceUuid(&typeError), std::optional<QString>("abc"));
        // The flag was still true from the read before, so a good read has to clear it.
        QVERIFY(!typeError);
        sp.remove("device_uuid");
        QVERIFY(!sp.contains("device_uuid"));
    }

    void unusableLocationIsReported()
    {
        QString error;
        // Nothing can create a directory under /proc, whatever rights the tests run with.
        QVERIFY(!StorageService::init(&error, "/proc/kalvo-cannot-be-here/settings.ini"));
        QVERIFY(!error.isEmpty());
    }

public:
    static int run(int argc, char **argv)
    {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments();
        if (args.size() == 3 && args[1] == "--read")
            return readerMain(args[2]);
        TestSettings test;
        return QTest::qExec(&test, argc, argv);
    }
};

int main(int argc, char **argv)
{
    return TestSettings::run(argc, argv);
}
#include "tst_settings.moc"
