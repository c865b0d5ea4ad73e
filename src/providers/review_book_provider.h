#pragma once

#include "base/provider.h"
#include "providers/latest_request.h"
#include "providers/reported_values.h"
#include "utils/json.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

// The review book of one textbook: its lessons, each with the student's wrong questions, as
// the service sends them, with the page's flags added into the maps ("isOpenAnswerSwitch" and
// "isSelect" on lessons, "isSelectReasonMap" and "sKeyList" on questions). Lives for the whole
// run; the data changes only through the members below, addressed by position.
//
// Loads never overlap: one asked for while another runs goes out when that returns, and only
// the latest request's reply is applied. Reason and level reports go out one after another,
// every one of them, in the order of the taps. When the last report of a question's level or
// of one of its reasons fails, that value goes back to what the service holds, and a toast
// says the change was not saved.
class ReviewBookProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    // A load is on its way. Its start tells no listener (only its end does): a page reads
    // it when it starts the load itself.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(qint64 printLessonId READ printLessonId NOTIFY changed)
public:
    using Loaded = std::function<void(const Json &lessons)>;

    static ReviewBookProvider *create(QQmlEngine *, QJSEngine *);

    const Json &lessonList() const { return _lessonList; }
    bool isError() const { return _isError; }
    bool isLoading() const { return _loads.isRunning(); }
    qint64 printLessonId() const { return _printLessonId; }
    void setPrintLessonId(qint64 id) { _printLessonId = id; }

    // Loads the book of `textbookId`. `onLoaded` gets the lesson list of a good reply, while
    // `context` lives, before the listeners are told.
    void getReviewBookList(QObject *context, Loaded onLoaded, qint64 textbookId);
    // Where a reported value is shown: the question's position, and the value it showed
    // before the tap. Without it a failed report changes nothing shown.
    struct Shown
    {
        int lesson = -1;
        int question = -1;
        Json before;
    };
    // Reports a tap on an error reason (it names the label, not its new state).
    void updateReason(qint64 lessonId, qint64 questionId, const QString &reason);
    void updateReason(qint64 lessonId, qint64 questionId, const QString &reason, const Shown &shown);
    void updateStarLevel(qint64 lessonId, qint64 questionId, int level);
    void updateStarLevel(qint64 lessonId, qint64 questionId, int level, const Shown &shown);

    // The lesson at `lesson`, or null.
    const Json &lesson(int lesson) const;
    // The questions of a lesson: its "questions" when that is a list, else an empty list.
    const Json &questions(int lesson) const;
    // The question at `question` of a lesson, or null.
    const Json &question(int lesson, int question) const;

    // Selects the lesson at `lesson`, and no other; `printLessonId` follows it. False outside
    // the list.
    bool selectLesson(int lesson);
    // Marks or unmarks one lesson as selected, leaving the others.
    void setSelected(int lesson, bool selected);
    void setAnswerSwitch(int lesson, bool on);
    void setLevel(int lesson, int question, int level);
    // Fills a question's reason flags from its held reasons, for the page's labels.
    void setReasonFlags(int lesson, int question, const QStringList &labels);
    // Flips one label of a question; returns its new state.
    bool toggleReason(int lesson, int question, const QString &label);

private:
    friend class ProviderCreate;
    ReviewBookProvider() = default;

    struct Load
    {
        QPointer<QObject> context;
        bool contextGiven = false;
        Loaded onLoaded;
        qint64 textbookId = 0;
    };
    void sendLoad(const Load &load);
    void loadReturned(const Json &result);
    void apply(const Load &load, const Json &result);
    Json *questionAt(int lesson, int question);
    bool reasonShown(int lesson, int question, const QString &label) const;
    void showReason(int lesson, int question, const QString &label, bool on);

    Json _lessonList = Json::array();
    qint64 _printLessonId = 0;
    bool _isError = false;
    LatestRequest<Load> _loads{[this](const Load &load) { sendLoad(load); }};
    // Reports of the book now shown; a new load starts a new visit.
    ReportedValues _reported;
    quint64 _visit = 0;
    // What the service holds of each reason with reports out: a report toggles it.
    QHash<QString, bool> _reasonHeld;
};
