#pragma once

#include "tests/support/fake_service.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <optional>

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
    // Whether "checkNewVersion" offers the newer version (the default); read at every call.
    static void setUpdateOffered(bool offered);

    // A lesson of a textbook that the course list opens: its name and the subject of its tile.
    struct CourseLesson
    {
        QString name;
        int subjectId;
    };
    static std::optional<CourseLesson> courseLesson(qint64 lessonId);
    // What "lessonGet" answers for a lesson the home page or the course list opens: its subject's
    // lesson (content/lessons/*.json) named after it, its media under `mediaBase`, and the marks
    // given to its questions (question id -> status). Null for any other id.
    static Json lesson(qint64 lessonId, const QString &mediaBase, const QHash<QString, int> &marks = {});

private:
    void registerChat();
    void registerMedia();
    void registerUpdater();
    void registerCourses();
    void registerSignIn();
    void registerLessons();
    void registerPractice();
    void registerEarlier();
    void registerReview();
    void logRequest(int index);

    FakeService _server;
    qint64 _lastChatId = 1000;                 // conversations of the AI teacher
    qint64 _signedInId = 0;                    // the account of the last sign-in
    QHash<qint64, QHash<QString, int>> _marks; // per account: question id -> the student's mark

    // Answers a "QuestionAnswer" of a practice and returns true; false leaves it to the lesson's.
    std::function<bool(const Json &param, FakeService::Exchange &)> _practiceMarks;
};
