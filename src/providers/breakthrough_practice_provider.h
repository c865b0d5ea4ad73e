#pragma once

#include "base/provider.h"
#include "providers/latest_request.h"
#include "providers/reported_values.h"
#include "utils/json.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class ScheduledTimer;

// State of the reinforcement practice: the practice overview of one textbook (its lessons,
// the chosen lesson, that lesson's standard practice and its personal ones) for the practice
// page, and the flag that makes that page show a newly generated practice appearing. Lives
// for the whole run, so a visit finds what the last one left until the page resets it.
//
// Overview loads never overlap: one asked for while another runs is sent when that returns,
// and only the latest request's reply is applied, and only within the visit that asked
// (resetData() ends a visit).
//
// It also holds the practice open on the answer page: its questions, each with the flags
// "selectedSolution", "selectedCorrect" and "selectedError" added to the service's map, and
// its result in `stat`. Practice loads follow the overview's rule, a visit ending at
// resetPracticeData(). Marks are reported one after another, none refused for another one
// still on its way; a mark whose report failed, with no later mark of that question behind
// it, goes back to what the service last accepted, the result with it, and a toast says so.
class BreakthroughPracticeProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(qint64 currentLessonId READ currentLessonId NOTIFY changed)
    Q_PROPERTY(bool animationFlag READ animationFlag NOTIFY changed)
    Q_PROPERTY(bool isPracticeLoading READ isPracticeLoading NOTIFY changed)
    Q_PROPERTY(bool isPracticeError READ isPracticeError NOTIFY changed)
public:
    using Loaded = std::function<void(const Json &lessons)>;
    using Failed = std::function<void(const QString &message)>;

    // How long a newly generated practice takes to appear.
    static constexpr std::chrono::milliseconds appearance{800};

    static BreakthroughPracticeProvider *create(QQmlEngine *, QJSEngine *);

    const Json &lessonList() const { return _lessonList; }
    bool isError() const { return _isError; }
    bool isLoading() const { return _isLoading; }
    qint64 currentLessonId() const { return _currentLessonId; }
    // The page chooses a lesson right before it asks for it.
    void setCurrentLessonId(qint64 id) { _currentLessonId = id; }
    const Json &standardList() const { return _standardList; }
    const Json &exclusiveList() const { return _exclusiveList; }
    bool animationFlag() const { return _animationFlag; }

    // Loads the overview of `textbookId` for the current lesson. `onLoaded` gets the lesson
    // list of a good reply, while `context` lives, before the listeners are told.
    void getCourseAndPracticeList(QObject *context, Loaded onLoaded, qint64 textbookId);
    // Asks the service for a new personal practice of the current lesson; a refusal goes to
    // `onError` while `context` lives, a success reloads the overview.
    void createPersonalPractice(QObject *context, qint64 textbookId, Failed onError);
    // The practice page is left: the next visit starts loading, without a lesson.
    void resetData();

    void setAnimationFlag();
    void resetAnimationFlag();
    // A new practice has begun to appear on screen: the flag is cleared once it has.
    void startAppearance();

    // The open practice.
    const Json &questionList() const { return _questionList; }
    const Json &stat() const { return _stat; }
    bool isPracticeLoading() const { return _isPracticeLoading; }
    bool isPracticeError() const { return _isPracticeError; }

    // Loads the questions and result of a practice (type 1 the standard one, 2 a personal one).
    void getPracticeList(qint64 id, int type);
    // Reports one self-mark (1 right, 2 wrong); the outcome is only logged.
    void questionAnswer(qint64 lessonId, const QString &qtype, const QString &questionId, int status);
    // Recounts `stat` from the marks held.
    void practiceRefreshLocalCount();
    // After the explanation of question `index` was toggled: when it is open now, every other
    // one closes.
    void changeSolutionSelect(int index);
    // The answer page is left: the next one starts loading, on nothing of this one.
    void resetPracticeData();

    // The student's own marks and toggles on question `index` of the open practice. A mark
    // already set does nothing; a mark is counted at once and reported with the lesson and
    // the practice's type.
    void markRight(int index, qint64 lessonId, int type);
    void markWrong(int index, qint64 lessonId, int type);
    // Opens or closes the question's explanation; returns whether it is open now.
    bool toggleSolution(int index);

    // What a mark's report calls the practice.
    static QString qtypeOf(int type);
    // The score of `rights` right out of `count` questions.
    static qint64 scoreOf(qint64 count, qint64 rights);

    // Runs `then` once every mark reported so far has been answered (at once when none is on
    // its way), while `context` lives.
    void afterMarks(QObject *context, std::function<void()> then);

private:
    friend class ProviderCreate;
    BreakthroughPracticeProvider() = default;

    struct Load
    {
        QPointer<QObject> context;
        bool contextGiven = false;
        Loaded onLoaded;
        qint64 textbookId = 0;
        quint64 visit = 0;
    };
    void sendLoad(const Load &load);
    void loadReturned(const Json &result);
    void applyOverview(const Load &load, const Json &result);

    Json _lessonList = Json::array();
    bool _isError = false;
    bool _isLoading = true;
    qint64 _currentLessonId = 0;
    Json _standardList = Json::array();
    Json _exclusiveList = Json::array();
    bool _animationFlag = false;

    quint64 _visit = 0;
    LatestRequest<Load> _loads{[this](const Load &load) { sendLoad(load); }};
    QPointer<ScheduledTimer> _appearanceTimer;

    struct PracticeLoad
    {
        qint64 id = 0;
        int type = 0;
        quint64 visit = 0;
    };
    void sendPracticeLoad(const PracticeLoad &load);
    void practiceReturned(const Json &result);
    void applyPractice(const Json &result);
    void mark(int index, qint64 lessonId, int type, int status);
    void markAnswered();
    void answered(const Json &result);
    // The mark a question shows: 1 right, 2 wrong, 0 none.
    static int shownMark(const Json &question);

    Json _stat = Json::object();
    bool _isPracticeLoading = true;
    bool _isPracticeError = false;
    Json _questionList = Json::array();
    quint64 _practiceVisit = 0;
    LatestRequest<PracticeLoad> _practiceLoads{[this](const PracticeLoad &load) { sendPracticeLoad(load); }};
    ReportedValues _marks;

    struct MarksWaiter
    {
        quint64 upTo;
        QPointer<QObject> context;
        std::function<void()> then;
    };
    quint64 _marksSent = 0;
    quint64 _marksAnswered = 0;
    std::vector<MarksWaiter> _marksWaiters;
};
