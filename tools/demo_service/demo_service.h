#pragma once

#include "tests/support/fake_service.h"

#include <QObject>

// The local service with sample content, so the application can be tried end to end. Each
// area of the application adds the functions it calls in a register*() member of its own.
class DemoService : public QObject
{
    Q_OBJECT
public:
    explicit DemoService(QObject *parent = nullptr);
    bool listen(quint16 port);
    FakeService &server() { return _server; }

    // The token every reply hands out; the demo does not check it.
    static QString token();
    // The installer the demo offers: its size and MD5 (lower-case hex).
    static qint64 installerSize();
    static QByteArray installerMd5();

private:
    void registerChat();
    void registerMedia();
    void registerUpdater();
    void registerCourses();
    void registerSignIn();
    void registerPractice();
    void logRequest(int index);

    FakeService _server;
    qint64 _lastChatId = 1000; // conversations of the AI teacher
    qint64 _signedInId = 0;    // the account of the last sign-in
};
