#pragma once

#include "base/provider.h"
#include "utils/json.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class ScheduledTimer;

// State of the reinforcement practice: the practice overview of one textbook (its lessons,
// the chosen lesson, that lesson's standard practice and its personal ones) for the practice
// page, and the flag that makes that page show a newly generated practice appearing. Lives
// for the whole run, so a visit finds what the last one left until the page resets it.
//
// Overview loads never overlap: one asked for while another runs is sent when that returns,
// and only the latest request's reply is applied, and only within the visit that asked
// (resetData() ends a visit).
class BreakthroughPracticeProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(qint64 currentLessonId READ currentLessonId NOTIFY changed)
    Q_PROPERTY(bool animationFlag READ animationFlag NOTIFY changed)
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
    void sendLoad(Load load);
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
    std::optional<Load> _running;
    std::optional<Load> _pending;
    QPointer<ScheduledTimer> _appearanceTimer;
};
