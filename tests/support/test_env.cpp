/*
 * Gives tests a private settings store, a recorder of Qt's log lines and a way to put the
 * process-wide objects back. The recorder is one handler and one list behind a mutex, shared by
 * all captures alive, so they may nest but do not keep separate lines. The updater's presenter and
 * backend are installed before main() and again at each reset.
 */
#include "tests/support/test_env.h"

#include "base/installer_backend.h"
#include "base/provider_create.h"
#include "base/storage_service.h"
#include "dilog/update_presenter.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "utils/agent.h"
#include "utils/serial_calls.h"

#include <QMutex>
#include <QTest>
#include <QtGlobal>

TempSettings::TempSettings() : _dir(std::make_unique<QTemporaryDir>())
{
    // The store's file lies inside the temporary folder, which QTemporaryDir removes when this
    // object dies.
    StorageService::init(nullptr, filePath());
}

QString TempSettings::filePath() const
{
    return _dir->filePath(QStringLiteral("settings.ini"));
}

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
int g_captures = 0;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

MessageCapture::MessageCapture()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
    // Only the outermost capture installs the handler: a nested install would return capture()
    // itself as the previous one, and it would then call itself without end.
    if (g_captures++ == 0)
        g_previous = qInstallMessageHandler(capture);
}

MessageCapture::~MessageCapture()
{
    QMutexLocker lock(&g_mutex);
    if (--g_captures == 0)
        qInstallMessageHandler(g_previous);
}

QStringList MessageCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

bool MessageCapture::contains(const QString &text) const
{
    const QStringList all = lines();
    for (const QString &line : all) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

namespace {
// Every test binary runs with the application's own presenter and backend of the updater, from
// its start.
const bool g_presenterInstalled = [] {
    UpdatePresenter::install(&UpdateDialogPresenter::instance());
    UpdateBackend::install(&InstallerBackend::instance());
    return true;
}();
} // namespace

void resetApplicationState()
{
    UpdatePresenter::install(&UpdateDialogPresenter::instance());
    UpdateBackend::install(&InstallerBackend::instance());
    Navigator::instance().reset();
    MyNavigatorObserver::instance().reset();
    Agent::instance().reset();
    SerialCalls::instance().reset();
    ProviderCreate::instance().reset();
    StorageService::cancelTimer();
}

void addIdsOfAnySize()
{
    QTest::addColumn<qint64>("id");
    QTest::newRow("2^31 - 1") << qint64(2147483647);
    QTest::newRow("2^31") << qint64(2147483648);
    // Cut to 32 bits this id reads as 1 and the next as 7: believable small ids, so only comparing
    // the whole value shows the loss.
    QTest::newRow("2^32 + 1") << qint64(4294967297);
    QTest::newRow("2^40 + 7") << qint64(1099511627783);
    QTest::newRow("2^53 - 1") << qint64(9007199254740991);
}
