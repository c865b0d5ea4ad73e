/*
 * Runs the updater against a local fake HTTP service, from version check through resumable
 * download and digest check to update dialog and install sequence. init() rebuilds the fixture for
 * each test. A test shapes the answers through _offer and _serve, which the service's handlers
 * read at request time, then starts a check and waits with QTRY_ macros, as replies need the event
 * loop. Timers move when the test advances the manual clock. Results are read from the holder, the
 * settings, the disk, the received requests, the navigator and g_events.
 */
#include "base/provider_create.h"
#include "base/storage_service.h"
#include "dilog/update_dialog.h"
#include "platform/file_opener.h"
#include "platform/window_manager.h"
#include "providers/update_provider.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_env.h"
#include "utils/agent.h"
#include "utils/app_updater.h"
#include "utils/file_digest.h"

#include <QCryptographicHash>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The running application's version, not the offered one. Stored progress is keyed by it, as in
// "1.0.0_progress" and "1.0.0_total", so the literal keys in the tests must change together with
// it.
const QString kVersion = QStringLiteral("1.0.0");

// Two megabytes and a bit of bytes that differ everywhere.
QByteArray makeInstaller()
{
    // 2097929 bytes, just above 2 * 1048576, which is why the megabyte texts in the tests read
    // "2".
    QByteArray data(2 * 1024 * 1024 + 777, Qt::Uninitialized);
    // The fixed seed makes each call return the same bytes, so a failing run can be repeated
    // exactly. The arithmetic is unsigned and wraps modulo 2^32 by definition.
    quint32 state = 12345;
    for (qsizetype i = 0; i < data.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods; the lowest one merely alternates. Repeating blocks could hide bytes that a
        // resumed download put in the wrong place.
        data[i] = char(state >> 16);
    }
    return data;
}

// Lower-case hex. offer() turns it to upper case on purpose, so the updater has to compare digests
// without regard to case.
QByteArray md5Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Returns no bytes when the file cannot be opened, so a missing installer shows up as a mismatch
// with the expected content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content of the file. A failed check in here marks the test as failed but
// returns just from this helper, so the caller still runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Everything the install sequence does to the outside world, in order.
QStringList g_events;

// Records the path and opens nothing. With succeed off it writes "no program" to error, which must
// then point to a string; a successful open leaves error untouched. The same object serves all
// tests, so init() turns succeed on again.
class FakeOpener : public FileOpener
{
public:
    bool succeed = true;
    bool open(const QString &path, QString *error) override
    {
        g_events.append(QStringLiteral("open ") + path);
        if (!succeed)
            *error = QStringLiteral("no program");
        return succeed;
    }
};

// Records the calls, so that a test can check both that they came and that they came in the right
// order among the other events.
class FakeWindow : public WindowManager
{
public:
    void minimize() override { g_events.append(QStringLiteral("minimize")); }
    void close() override { g_events.append(QStringLiteral("close")); }
};

} // namespace

// One object runs all tests. The installer bytes and the two fakes live as long as it does, while
// the members held by unique_ptr are built anew in init().
class TstUpdater : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and, where there is a _data
    // slot, around each of its rows. A row therefore starts with empty settings, an empty
    // directory and no recorded requests.
    void init();
    void cleanup();

    void downloadsOfferedInstaller();
    void resumesAfterCut_data();
    void resumesAfterCut();
    void serverQuirks_data();
    void serverQuirks();
    void failedCheckStartsOver_data();
    void failedCheckStartsOver();
    void offerWithoutDigestIsNotDownloaded();
    void dialogOnlyOnSignInPage();
    void failedCheckDuringDownloadKeepsOffer();
    void repliesWithoutOffer_data();
    void repliesWithoutOffer();
    void onePeriodicCheckPerProcess();
    void installOpensThenEnds();
    void installRefusals_data();
    void installRefusals();
    void dialogControls_data();
    void dialogControls();
    void dialogOpenedDuringDownloadInstalls();
    void stripTaps_data();
    void stripTaps();

private:
    // Looks the holder up on each call, because newUpdater() resets ProviderCreate; a pointer kept
    // across that call would belong to the earlier run.
    UpdateProvider *holder() { return ProviderCreate::get<UpdateProvider>(); }
    Json offer(bool forced = false) const;
    void newUpdater();
    // A failed push marks the test as failed but returns just from this helper, not from the test
    // that called it.
    void showPage(const QString &name) { QVERIFY(Navigator::instance().pushNamed(name)); }
    // Runs one check and waits until its download has ended, one way or the other.
    void checkAndWait();
    // One entry for each request for the installer, in order of arrival: its Range header, or "-"
    // when it had none. {"-", "bytes=700001-"} thus means a full request followed by a resumed
    // one.
    QList<QByteArray> fileRanges() const;
    int fileRequests() const { return int(fileRanges().size()); }

    // Source of the offer's size and digest, of the served bytes and of the expected file, so
    // tests must not change it; installRefusals() alters a copy.
    QByteArray _installer = makeInstaller();
    // What the next checkNewVersion is answered with. An error map in here is sent as a failed
    // function call, anything else as the function's data.
    Json _offer;
    // How the installer is served to the n-th request for it.
    std::function<FakeService::Exchange::FileOptions(int n)> _serve;

    // Drives the updater's timers. cleanup() releases it last, after the updater that was built
    // while it was in place.
    std::unique_ptr<ManualScheduler> _clock;
    std::unique_ptr<TempSettings> _settings;
    std::unique_ptr<FakeService> _service;
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<AppUpdater> _updater;
    // Stands in for the sign-in page that is handed to the updater. A bare QObject is enough here,
    // since the tests look at pages through the navigator.
    std::unique_ptr<QObject> _page;
    FakeOpener _opener;
    FakeWindow _window;
};

// Builds the reply data for an update to 1.1.0. The service must already be listening, as the
// download address is made from its base URL. Size and digest come from _installer, so an
// unchanged offer passes the updater's checks.
Json TstUpdater::offer(bool forced) const
{
    Json info = Json::object();
    info["remind_title"] = "发现新版本";
    info["version"] = "1.1.0";
    info["force_update"] = forced;
    info["no_remind"] = false;
    info["filesize"] = _installer.size();
    info["md5"] = md5Of(_installer).toUpper().toStdString(); // the digest's case does not matter
    // Empty, so the download can get its address from download_url_win alone.
    info["download_url"] = "";
    info["download_filename"] = "update.exe";
    info["remind_word"] = "修复了若干问题";
    info["download_url_win"] =
        json::str(_service->baseUrl().toString() + QStringLiteral("/files/update.exe"));
    return Json{{"update", true}, {"info", info}};
}

void TstUpdater::init()
{
    g_events.clear();
    QCoreApplication::setApplicationVersion(kVersion);
    _clock = std::make_unique<ManualScheduler>();
    _settings = std::make_unique<TempSettings>();
    _dir = std::make_unique<QTemporaryDir>();
    _service = std::make_unique<FakeService>();
    // Listening comes before the next lines, because the agent's base URL and the download address
    // in the offer are both read from the service.
    QVERIFY(_service->listen());
    Agent::instance().setBase(_service->baseUrl());
    _offer = offer();
    _serve = [](int) { return FakeService::Exchange::FileOptions(); };
    // Reads _offer at the time of the request, not now. A test can therefore change it between two
    // checks, and the next check gets the new answer.
    _service->onFunc(QStringLiteral("checkNewVersion"), [this](const Json &, FakeService::Exchange &e) {
        if (json::isErrorMap(_offer))
            e.replyJson(FakeService::functionError(QStringLiteral("checkNewVersion"), _offer["errno"],
                                                   _offer["errmsg"], "t"));
        else
            e.replyJson(FakeService::functionReply(QStringLiteral("checkNewVersion"), _offer, "t"));
    });
    _service->onFunc(QStringLiteral("tick"), [](const Json &, FakeService::Exchange &e) {
        e.replyJson(FakeService::functionReply(QStringLiteral("tick"), Json::object(), "t"));
    });
    _service->onPath(QStringLiteral("/files/update.exe"),
                     [this](const FakeService::Request &, FakeService::Exchange &e) {
                         // The request being answered is already in the service's list, so the
                         // count less one gives a number from zero: the first request for the
                         // installer calls _serve(0), a resumed one _serve(1).
                         e.serveBytes(_installer, _serve(fileRequests() - 1));
                     });
    FileOpener::setInstance(&_opener);
    _opener.succeed = true;
    WindowManager::setInstance(&_window);
    // Added before the first page is shown, so that the observer is told of the login page as
    // well.
    Navigator::instance().addObserver(&MyNavigatorObserver::instance());
    _page = std::make_unique<QObject>();
    // Needs the settings file and the directory made above, and comes before the page is pushed.
    newUpdater();
    showPage(QStringLiteral("login"));
}

// The updater goes first, while the service, the clock and the settings still exist. The fakes are
// then taken out of their singletons before the service and clock go. _settings and _dir stay
// until the next init() replaces them.
void TstUpdater::cleanup()
{
    _updater.reset();
    AppUpdater::setInstance(nullptr);
    _page.reset();
    resetApplicationState();
    Navigator::instance().removeObserver(&MyNavigatorObserver::instance());
    FileOpener::setInstance(nullptr);
    WindowManager::setInstance(nullptr);
    _service.reset();
    _clock.reset();
}

// A fresh updater, as in a new run of the application: fresh holder, same settings file.
void TstUpdater::newUpdater()
{
    // The old updater ends before its holder and its settings are exchanged, so two runs do not
    // overlap.
    _updater.reset();
    ProviderCreate::instance().reset();
    // Flushes what the earlier run stored before the same file is opened again; the resumed
    // download depends on finding its byte count there.
    StorageService::sp().sync();
    StorageService::init(nullptr, _settings->filePath());
    _updater = std::make_unique<AppUpdater>(nullptr);
    // The same directory for each updater within a test, so a partly downloaded installer is still
    // there after a restart.
    _updater->setInstallerDirectory(_dir->filePath(QStringLiteral("update")));
    // Records the exit code; a real exit would end the test program in the middle of a test.
    _updater->setExitFunction([](int code) { g_events.append(QStringLiteral("exit %1").arg(code)); });
    AppUpdater::setInstance(_updater.get());
}

void TstUpdater::checkAndWait()
{
    // Counted beforehand, because a test may already have run other checks; the wait below is for
    // exactly one more.
    const int before = int(_service->requestsFor(QStringLiteral("checkNewVersion")).size());
    _updater->checkUpdate(_page.get());
    QTRY_COMPARE(int(_service->requestsFor(QStringLiteral("checkNewVersion")).size()), before + 1);
    // The request is counted when it reaches the service, before its reply is handled. Waiting for
    // the reply first keeps the last line from passing before the download has begun. When no
    // download follows, that line passes at once, so callers check the outcome themselves.
    QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("checkNewVersion")));
    QTRY_VERIFY(!holder()->isDownloading());
}

QList<QByteArray> TstUpdater::fileRanges() const
{
    QList<QByteArray> ranges;
    for (const FakeService::Request &r : _service->requests()) {
        if (r.path() == u"/files/update.exe")
            ranges.append(r.hasHeader("Range") ? r.header("Range") : QByteArray("-"));
    }
    return ranges;
}

// The plain path from offer to finished file: what the holder reports on the way, and afterwards
// the file, the settings and the dialog.
void TstUpdater::downloadsOfferedInstaller()
{
    _serve = [](int) {
        FakeService::Exchange::FileOptions o;
        // 8 MB a second stretches the 2 MB file over about a quarter of a second, long enough to
        // catch isDownloading() and at least one progress between 0 and 1.
        o.bytesPerSecond = 8 * 1024 * 1024;
        return o;
    };
    QList<QPair<QString, qreal>> seen;
    // Keeps a copy of the values at each change, since the holder itself knows just the latest
    // ones.
    connect(holder(), &Provider::changed, this, [&] {
        seen.append({holder()->downloadedMB(), holder()->progress()});
    });

    _updater->checkUpdate(_page.get());
    QTRY_VERIFY(holder()->isDownloading());
    QVERIFY(holder()->hasNewVersion());
    QCOMPARE(holder()->versionInfo()->version, QStringLiteral("1.1.0"));
    QTRY_VERIFY(holder()->isDownloadCompleted());

    // The megabytes grew on the way, then the download ended at exactly 1.0.
    QTRY_VERIFY(!seen.isEmpty() && seen.last().second == 1.0);
    QVERIFY(
        std::any_of(seen.begin(), seen.end(), [](const auto &s) { return s.second > 0 && s.second < 1; }));
    // Progress must not step back between two changes; equal neighbours are allowed, as the
    // comparison is strict.
    QVERIFY(std::is_sorted(seen.begin(), seen.end(),
                           [](const auto &a, const auto &b) { return a.second < b.second; }));
    QCOMPARE(holder()->downloadedMB(), QStringLiteral("2"));
    QCOMPARE(holder()->totalMB(), QStringLiteral("2"));
    QVERIFY(!holder()->isDownloading());

    // In the user's own directory, which nobody else may enter.
    const QString path = _updater->installerPath();
    // installerPath() gives native separators while the holder's apkPath() uses forward slashes,
    // hence the conversions here and below. The stored "apk_path" is the native form.
    QCOMPARE(path, QDir::toNativeSeparators(_dir->filePath(QStringLiteral("update/update.exe"))));
    const QFileDevice::Permissions permissions = QFile::permissions(_dir->filePath(QStringLiteral("update")));
    QCOMPARE(permissions & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // In Qt's permission flags 0x0070 covers the group and 0x0007 the others, so this requires
    // that neither has read, write or execute rights.
    QCOMPARE(permissions & 0x0077, QFileDevice::Permissions());
    QCOMPARE(md5Of(readFile(path)), md5Of(_installer));
    QCOMPARE(holder()->apkPath(), QDir::fromNativeSeparators(path));
    QCOMPARE(fileRanges(), QList<QByteArray>{"-"});

    const SettingsStore &sp = StorageService::sp();
    QCOMPARE(sp.getString(QStringLiteral("apk_path")), std::optional(path));
    QCOMPARE(sp.getBool(QStringLiteral("is_download_completed")), std::optional(true));
    // A finished download leaves no resume data behind; otherwise a later one could take up a byte
    // count that belongs to this file.
    QVERIFY(!sp.contains(QStringLiteral("current_task_id")));
    QVERIFY(!sp.contains(QStringLiteral("1.0.0_progress")));
    QVERIFY(!sp.contains(QStringLiteral("1.0.0_total")));

    // On the sign-in page the dialog opens for the offer.
    QVERIFY(Navigator::instance().top()->route.isDialog);
    QCOMPARE(Navigator::instance().top()->viewType, QStringLiteral("UpdateDialog"));
    QVERIFY(holder()->isDialogShown());
}

// Three ways for a cut download to go on: by the 60 s check in the same run, or by a new run,
// which has just the file and the settings to go by.
void TstUpdater::resumesAfterCut_data()
{
    QTest::addColumn<bool>("newRun");
    QTest::addColumn<int>("bytesPerSecond"); // 0: the whole cut part at once
    QTest::newRow("next periodic check") << false << 0;
    QTest::newRow("after a restart") << true << 0;
    // Pieces every 50 ms: the cut lands between two progress reports.
    QTest::newRow("cut between progress reports") << true << 4 * 1024 * 1024;
}

// Cuts the first transfer after 700001 bytes and checks that the second one asks for the rest and
// yields the complete installer.
void TstUpdater::resumesAfterCut()
{
    QFETCH(bool, newRun);
    QFETCH(int, bytesPerSecond);
    const qint64 cut = 700001;
    _serve = [cut, bytesPerSecond](int n) {
        FakeService::Exchange::FileOptions o;
        // Just the first request is cut; the resumed one gets default options and runs to its end.
        if (n == 0) {
            o.cutAfter = cut;
            o.bytesPerSecond = bytesPerSecond;
        }
        return o;
    };
    MessageCapture messages;
    _updater->startFromSignInPage(_page.get());
    QTRY_VERIFY(messages.contains(QStringLiteral("更新包下载失败: ")));
    QVERIFY(messages.contains(QStringLiteral("下载异常: ")));
    QVERIFY(!holder()->isDownloading());
    QVERIFY(!holder()->isDownloadCompleted());
    // The stored count must equal the bytes on disk. If it lagged behind the file, as it might
    // after a cut between two reports, bytes already received would be fetched again.
    QCOMPARE(AppUpdater::getDownloadProgress(kVersion).progress, cut);
    QCOMPARE(AppUpdater::getDownloadProgress(kVersion).total, qint64(_installer.size()));
    QCOMPARE(QFileInfo(_updater->installerPath()).size(), cut);

    // newUpdater() drops the holder, so the count must come back from the settings. Without a
    // restart, the periodic check begun by startFromSignInPage() retries once the clock has moved
    // 60 s.
    if (newRun) {
        newUpdater();
        _updater->startFromSignInPage(_page.get());
    } else {
        _clock->advance(60s);
    }
    QTRY_VERIFY(holder()->isDownloadCompleted());
    // Range offsets count from zero, so with 700001 bytes on disk the first missing byte is number
    // 700001.
    QCOMPARE(fileRanges(), (QList<QByteArray>{"-", "bytes=700001-"}));
    QCOMPARE(readFile(_updater->installerPath()), _installer);
    QCOMPARE(holder()->progress(), 1.0);
}

// What is on disk and in the settings before a check, how the server answers, and which
// Range headers the download then sends; it always ends with the right file.
void TstUpdater::serverQuirks_data()
{
    // -1 leaves the file out altogether, whereas 0 would create an empty one.
    QTest::addColumn<qint64>("onDisk");  // bytes of the installer already in the file
    QTest::addColumn<qint64>("garbage"); // bytes after them that are not the installer
    QTest::addColumn<qint64>("stored");  // stored progress
    QTest::addColumn<qint64>("total");   // stored total
    QTest::addColumn<bool>("ignoreRange");
    QTest::addColumn<bool>("sendLength");
    QTest::addColumn<QList<QByteArray>>("ranges");

    const qint64 size = makeInstaller().size();
    // A server that ignores Range sends the file from its first byte. Appending that to the 500000
    // bytes on disk would give 2597929 bytes instead of 2097929.
    QTest::newRow("whole file for a ranged request") << qint64(500000) << qint64(0) << qint64(500000) << size
                                                     << true << true << QList<QByteArray>{"bytes=500000-"};
    // The file is already whole, so the range begins at 2097929 while the last byte is number
    // 2097928. HTTP answers such a range with 416, and a second request without Range follows.
    QTest::newRow("416 restarts from zero")
        << size << qint64(0) << size << size << false << true
        << QList<QByteArray>{"bytes=" + QByteArray::number(size) + '-', "-"};
    // Where file and stored count differ, the smaller one decides: here 300000 of 400000, and in
    // the next row 300000 of the 304096 bytes on disk.
    QTest::newRow("file shorter than the stored count")
        << qint64(300000) << qint64(0) << qint64(400000) << size << false << true
        << QList<QByteArray>{"bytes=300000-"};
    QTest::newRow("bytes beyond the stored count are dropped")
        << qint64(300000) << qint64(4096) << qint64(300000) << size << false << true
        << QList<QByteArray>{"bytes=300000-"};
    // A count alone is worth nothing without the bytes it stands for, so the whole file is
    // requested.
    QTest::newRow("stored count without a file")
        << qint64(-1) << qint64(0) << qint64(300000) << size << false << true << QList<QByteArray>{"-"};
    QTest::newRow("no length") << qint64(-1) << qint64(0) << qint64(0) << qint64(0) << false << false
                               << QList<QByteArray>{"-"};
    // A total kept from an earlier, larger offer: the checked file is still complete.
    QTest::newRow("stale stored total")
        << qint64(-1) << qint64(0) << qint64(0) << 2 * size << false << false << QList<QByteArray>{"-"};
}

// Prepares disk and settings by hand, as an earlier run might have left them, and then runs a
// single check.
void TstUpdater::serverQuirks()
{
    QFETCH(qint64, onDisk);
    QFETCH(qint64, garbage);
    QFETCH(qint64, stored);
    QFETCH(qint64, total);
    QFETCH(bool, ignoreRange);
    QFETCH(bool, sendLength);
    QFETCH(QList<QByteArray>, ranges);

    if (onDisk >= 0) {
        QVERIFY(QDir().mkpath(_updater->installerDirectory()));
        writeFile(_updater->installerPath(), _installer.left(onDisk) + QByteArray(garbage, 'x'));
    }
    // Rows with two zeros store nothing at all, so the updater finds no keys, as on a first run.
    if (stored > 0 || total > 0)
        AppUpdater::saveDownloadProgress(kVersion, stored, total);
    _serve = [=](int) {
        FakeService::Exchange::FileOptions o;
        o.ignoreRange = ignoreRange;
        o.sendLength = sendLength;
        return o;
    };

    checkAndWait();
    QVERIFY(holder()->isDownloadCompleted());
    QCOMPARE(fileRanges(), ranges);
    QCOMPARE(readFile(_updater->installerPath()), _installer);
    // Complete even when the server never said how long the file is.
    QCOMPARE(holder()->progress(), 1.0);
    QCOMPARE(holder()->totalMB(), QStringLiteral("2"));
}

// Both rows serve the right bytes under a wrong description, so the download itself succeeds and
// just the check after it fails.
void TstUpdater::failedCheckStartsOver_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong MD5") << "md5"
                               << "MD5 不符";
    QTest::newRow("wrong size") << "filesize"
                                << "文件大小不符";
}

// After a failed check nothing of the file may be used again: file and stored progress are gone,
// the progress is back at 0 and no dialog opens.
void TstUpdater::failedCheckStartsOver()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    if (key == u"md5")
        _offer["info"]["md5"] = md5Of("something else").toStdString();
    else
        _offer["info"]["filesize"] = _installer.size() + 1;

    MessageCapture messages;
    _updater->startFromSignInPage(_page.get());
    QTRY_VERIFY(messages.contains(QStringLiteral("更新包下载失败: ")));
    QVERIFY(messages.contains(QStringLiteral("下载异常: ") + message));
    QVERIFY(!holder()->isDownloadCompleted());
    QCOMPARE(holder()->progress(), 0.0);
    QVERIFY(!QFileInfo::exists(_updater->installerPath()));
    QVERIFY(!StorageService::sp().contains(QStringLiteral("1.0.0_progress")));
    QVERIFY(!Navigator::instance().top()->route.isDialog);

    // The next attempt starts from zero, and a good offer then completes.
    _offer = offer();
    // The second entry is again "-". Had the rejected file been kept, this request would have
    // carried a Range header.
    _clock->advance(60s);
    QTRY_VERIFY(holder()->isDownloadCompleted());
    QCOMPARE(fileRanges(), (QList<QByteArray>{"-", "-"}));
}

// Without a digest the file could not be checked, so the download is refused before any request
// for it. The offer itself still counts as a new version.
void TstUpdater::offerWithoutDigestIsNotDownloaded()
{
    _offer["info"].erase("md5");
    MessageCapture messages;
    checkAndWait();
    QVERIFY(messages.contains(QStringLiteral("更新包下载失败: ")));
    QVERIFY(holder()->hasNewVersion());
    QVERIFY(!holder()->isDownloadCompleted());
    QCOMPARE(fileRanges().size(), 0);
    QVERIFY(!QFileInfo::exists(_updater->installerPath()));
}

// The installer is downloaded on any page, but the dialog needs the sign-in page on top.
void TstUpdater::dialogOnlyOnSignInPage()
{
    // Pushed over the login page, which gives depth 2. That depth must stay as it is after the
    // download, or a dialog was opened.
    showPage(QStringLiteral("index"));
    checkAndWait();
    QVERIFY(holder()->isDownloadCompleted());
    QCOMPARE(Navigator::instance().depth(), 2);
    QVERIFY(!holder()->isDialogShown());

    // A later offer on the sign-in page opens the dialog for that offer; the holder keeps
    // the offer it downloaded.
    _offer["info"]["version"] = "1.2.0";
    Navigator::instance().pop();
    _updater->startPeriodicCheck();
    _clock->advance(60s);
    QTRY_VERIFY(holder()->isDialogShown());
    const auto *state =
        Navigator::instance().top()->properties.value(QStringLiteral("dialog")).value<UpdateDialogState *>();
    QVERIFY(state);
    QCOMPARE(state->version(), QStringLiteral("1.2.0"));
    QCOMPARE(holder()->versionInfo()->version, QStringLiteral("1.1.0"));

    // While it is open the current page is the dialog: no second one.
    _clock->advance(60s);
    // The third check in all: one from checkAndWait() and one for each 60 s step. The depth of 2
    // is now the login page and the single dialog.
    QTRY_COMPARE(int(_service->requestsFor(QStringLiteral("checkNewVersion")).size()), 3);
    QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("checkNewVersion")));
    QCOMPARE(Navigator::instance().depth(), 2);
}

// An error reply takes the offer out of the holder but must not stop a running download. The
// dialog at its end shows the offer the download began with, since the holder has none left.
void TstUpdater::failedCheckDuringDownloadKeepsOffer()
{
    _serve = [](int) {
        FakeService::Exchange::FileOptions o;
        // 2 MB a second makes the download last about one second, which leaves time for a second
        // check while it runs.
        o.bytesPerSecond = 2 * 1024 * 1024;
        return o;
    };
    _updater->startFromSignInPage(_page.get());
    QTRY_VERIFY(holder()->isDownloading());

    _offer = Agent::errorMap(500, "busy");
    _clock->advance(60s);
    QTRY_VERIFY(!holder()->hasNewVersion());
    QVERIFY(!holder()->versionInfo());
    QVERIFY(holder()->isDownloading());

    QTRY_VERIFY(holder()->isDownloadCompleted());
    QVERIFY(holder()->isDialogShown());
    const auto *state =
        Navigator::instance().top()->properties.value(QStringLiteral("dialog")).value<UpdateDialogState *>();
    QVERIFY(state);
    QCOMPARE(state->version(), QStringLiteral("1.1.0"));
    QCOMPARE(state->remindWord(), QStringLiteral("修复了若干问题"));
}

// Replies that offer nothing take the offer back; a reply that is no version reply at all is
// told and changes nothing. Neither downloads.
void TstUpdater::repliesWithoutOffer_data()
{
    QTest::addColumn<QByteArray>("reply"); // the function's data; "error" for an error map
    QTest::addColumn<bool>("offerKept");
    QTest::addColumn<QString>("message");
    QTest::newRow("error map") << QByteArray("error") << false << QString();
    QTest::newRow("no update") << QByteArray(R"({"update":false})") << false << QString();
    QTest::newRow("update without info") << QByteArray(R"({"update":true})") << false << QString();
    QTest::newRow("info without update")
        << QByteArray(R"({"update":false,"info":{"version":"1.1.0"}})") << false << QString();
    QTest::newRow("not an object") << QByteArray(R"("1.1.0")") << true
                                   << QStringLiteral("更新检查失败: 返回的数据不是 JSON 对象");
}

void TstUpdater::repliesWithoutOffer()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, offerKept);
    QFETCH(QString, message);
    if (reply == "error")
        _offer = Agent::errorMap(500, "busy");
    else
        QVERIFY(json::parse(reply, _offer));
    // Puts an offer into the holder first; without one, a reply that takes it back would look the
    // same as a reply that changes nothing.
    const AppVersionInfo earlier = AppVersionInfo::fromJson(offer()["info"]);
    holder()->updateVersionInfo(true, earlier);

    MessageCapture messages;
    checkAndWait();
    QCOMPARE(holder()->hasNewVersion(), offerKept);
    QCOMPARE(holder()->versionInfo().has_value(), offerKept);
    if (offerKept)
        QCOMPARE(*holder()->versionInfo(), earlier);
    // The failure text must appear in exactly those rows that name a message, so an ordinary "no
    // update" stays silent.
    QCOMPARE(messages.contains(QStringLiteral("更新检查失败: ")), !message.isEmpty());
    if (!message.isEmpty())
        QVERIFY(messages.contains(message));
    QVERIFY(!holder()->isDownloading());
    QCOMPARE(fileRanges().size(), 0);
}

// Visiting the sign-in page twice must not leave two timers running; a second one would show as
// two checks a minute.
void TstUpdater::onePeriodicCheckPerProcess()
{
    _offer = Json{{"update", false}};
    auto checks = [this] { return int(_service->requestsFor(QStringLiteral("checkNewVersion")).size()); };
    auto settle = [] { QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("checkNewVersion"))); };

    _updater->startFromSignInPage(_page.get());
    QTRY_COMPARE(checks(), 1);
    settle();
    // Sign-out: a new sign-in page runs one more check, and no second periodic one.
    QObject secondPage;
    _updater->startFromSignInPage(&secondPage);
    QTRY_COMPARE(checks(), 2);
    settle();
    QVERIFY(_updater->isPeriodicCheckRunning());
    for (int minute = 1; minute <= 3; ++minute) {
        _clock->advance(60s);
        // Two checks came from the two sign-in pages, and each minute adds one: 3, 4 and 5.
        QTRY_COMPARE(checks(), 2 + minute);
        settle();
    }
    // Stops one second short of the fourth interval, so the count has to stay at 5.
    _clock->advance(59s);
    // A check would be on its way as soon as its timer fired.
    QVERIFY(!Agent::instance().isInFlight(QStringLiteral("checkNewVersion")));
    QCOMPARE(checks(), 5);
    QVERIFY(!holder()->hasNewVersion());
}

// The installer is opened at once; 500 ms later the window is minimized and closed and the
// application exits, in that order. The steps of 499 ms and 1 ms pin the delay exactly.
void TstUpdater::installOpensThenEnds()
{
    checkAndWait();
    QVERIFY(holder()->isDialogShown());
    auto *state =
        Navigator::instance().top()->properties.value(QStringLiteral("dialog")).value<UpdateDialogState *>();
    QTRY_VERIFY(state->ready());

    state->tapButton();
    state->tapButton(); // a second tap while the first is under way opens nothing more
    const QString opened = QStringLiteral("open ") + _updater->installerPath();
    QCOMPARE(g_events, QStringList{opened});
    _clock->advance(499ms);
    QCOMPARE(g_events, QStringList{opened});
    _clock->advance(1ms);
    QCOMPARE(g_events, (QStringList{opened, "minimize", "close", "exit 0"}));
}

void TstUpdater::installRefusals_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("message");
    QTest::newRow("file gone") << "remove"
                               << "安装文件不存在";
    QTest::newRow("file changed since its check") << "tamper"
                                                  << "安装失败: MD5 不符";
    QTest::newRow("no program opens it") << "opener"
                                         << "安装失败: no program";
}

// Each obstacle arises after the download was accepted, so tapping the button has to look at the
// file again. The application must then neither minimize nor exit.
void TstUpdater::installRefusals()
{
    QFETCH(QString, spoil);
    QFETCH(QString, message);
    checkAndWait();
    const QString path = _updater->installerPath();
    if (spoil == u"remove") {
        QVERIFY(QFile::remove(path));
    } else if (spoil == u"tamper") {
        QByteArray bytes = _installer;
        // Flips one bit and leaves the length alone, so a size check would miss the change and
        // just the digest reveals it.
        bytes[1000] = char(bytes[1000] ^ 1);
        writeFile(path, bytes);
    } else {
        _opener.succeed = false;
    }
    MessageCapture messages;
    auto *state =
        Navigator::instance().top()->properties.value(QStringLiteral("dialog")).value<UpdateDialogState *>();
    state->tapButton();
    QVERIFY(messages.contains(message));
    // Twice the 500 ms delay, so an exit scheduled by mistake would have happened by now.
    _clock->advance(1s);
    QVERIFY(!g_events.contains(QStringLiteral("minimize")));
    QVERIFY(!g_events.contains(QStringLiteral("exit 0")));
    QVERIFY(Navigator::instance().top()->route.isDialog); // the dialog stays
}

// The button is ready at exactly 1.0, not at 1.2. The close control is hidden when the update is
// forced and the progress has reached 1.0, so during the download even a forced dialog can be
// closed.
void TstUpdater::dialogControls_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("closeVisible");

    QTest::newRow("downloading") << false << 0.5 << false << true;
    QTest::newRow("forced, downloading") << true << 0.5 << false << true;
    QTest::newRow("complete") << false << 1.0 << true << true;
    QTest::newRow("forced, complete") << true << 1.0 << true << false;
    QTest::newRow("forced, past 1.0") << true << 1.2 << false << false;
}

// Sets the progress by hand and opens the dialog directly, without a check or a download. The
// returned id names the dialog's route; 0 means that none was opened.
void TstUpdater::dialogControls()
{
    QFETCH(bool, forced);
    QFETCH(double, progress);
    QFETCH(bool, ready);
    QFETCH(bool, closeVisible);

    holder()->updateProgress(QStringLiteral("1"), QStringLiteral("2"), progress);
    AppVersionInfo info = AppVersionInfo::fromJson(offer(forced)["info"]);
    const quint64 id = _updater->showUpdateDialog(_page.get(), info);
    QVERIFY(id);
    QVERIFY(holder()->isDialogShown());
    auto *state =
        Navigator::instance().top()->properties.value(QStringLiteral("dialog")).value<UpdateDialogState *>();
    QCOMPARE(state->ready(), ready);
    QCOMPARE(state->closeVisible(), closeVisible);
    QCOMPARE(state->forceUpdate(), forced);

    // A tap beside the panel does not close it; the close control does, while it is shown.
    state->tapOutside();
    QVERIFY(Navigator::instance().contains(id));
    state->tapClose();
    QCOMPARE(Navigator::instance().contains(id), !closeVisible);
    QCOMPARE(holder()->isDialogShown(), !closeVisible);

    // A dialog gone by any way is no longer shown.
    if (!closeVisible) {
        // The control is hidden in these rows, so the route is removed from outside; the holder's
        // flag must follow that as well.
        Navigator::instance().removeRoute(id);
        QVERIFY(!holder()->isDialogShown());
    }
}

// Opened from the strip while the download ran: once it is complete the button installs
// (the path is read when it is pressed), so even a forced dialog is no dead end.
void TstUpdater::dialogOpenedDuringDownloadInstalls()
{
    _offer = offer(true);
    _serve = [](int) {
        FakeService::Exchange::FileOptions o;
        // About half a second for the whole file, so the strip can be tapped while the progress
        // lies between 0 and 1.
        o.bytesPerSecond = 4 * 1024 * 1024;
        return o;
    };
    _updater->checkUpdate(_page.get());
    QTRY_VERIFY(holder()->isDownloading() && holder()->progress() > 0);
    QVERIFY(_updater->tapStrip(_page.get()));
    auto *state =
        Navigator::instance().top()->properties.value(QStringLiteral("dialog")).value<UpdateDialogState *>();
    QVERIFY(state->closeVisible());

    QTRY_VERIFY(holder()->isDownloadCompleted());
    QCOMPARE(Navigator::instance().depth(), 2); // the open dialog is the current page: no second
    QVERIFY(state->ready());
    QVERIFY(!state->closeVisible());
    state->tapButton();
    // The dialog was opened before the file was finished, so a path fixed at that moment could not
    // be relied on here.
    QCOMPARE(g_events, QStringList{QStringLiteral("open ") + _updater->installerPath()});
}

// The two areas are opposites: beside the button a tap opens the dialog below 1.0, on the button
// at exactly 1.0. Beyond 1.0, with a dialog already shown or without a page, neither opens one.
void TstUpdater::stripTaps_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<bool>("pageGone");
    QTest::addColumn<bool>("opens");

    QTest::newRow("button while downloading") << 0.5 << false << true << false << false;
    QTest::newRow("beside the button while downloading") << 0.5 << false << false << false << true;
    QTest::newRow("button when complete") << 1.0 << false << true << false << true;
    QTest::newRow("beside the button when complete") << 1.0 << false << false << false << false;
    QTest::newRow("button, dialog already shown") << 1.0 << true << true << false << false;
    QTest::newRow("beside, dialog already shown") << 0.5 << true << false << false << false;
    QTest::newRow("button, page gone") << 1.0 << false << true << true << false;
    QTest::newRow("beyond 1.0") << 1.2 << false << true << false << false;
    QTest::newRow("beside, beyond 1.0") << 1.2 << false << false << false << false;
}

void TstUpdater::stripTaps()
{
    QFETCH(double, progress);
    QFETCH(bool, dialogShown);
    QFETCH(bool, onButton);
    QFETCH(bool, pageGone);
    QFETCH(bool, opens);

    holder()->updateVersionInfo(true, AppVersionInfo::fromJson(offer()["info"]));
    holder()->updateProgress(QStringLiteral("1"), QStringLiteral("2"), progress);
    // Sets just the flag and opens no dialog, so in those rows the depth stays at 1, the login
    // page alone.
    holder()->changeIsShow(dialogShown);
    QObject *page = pageGone ? nullptr : _page.get();
    const bool opened = onButton ? _updater->tapStripButton(page) : _updater->tapStrip(page);
    QCOMPARE(opened, opens);
    QCOMPARE(Navigator::instance().depth(), opens ? 2 : 1);
}

// Runs on a QCoreApplication, so no display is needed. The .moc line after it is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstUpdater)
#include "tst_updater.moc"
