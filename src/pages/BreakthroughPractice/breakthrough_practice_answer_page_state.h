#pragma once

#include "pages/BreakthroughPractice/route_leave_watch.h"
#include "providers/breakthrough_practice_provider.h"
#include "utils/qml_id.h"

#include <QColor>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantMap>

// The state of the answer page of one practice: what it shows of the practice holder
// (loading, the error panel, the header's name, count and result), its print request and
// leaving. The holder's open practice is emptied however the page's route leaves the stack.
class BreakthroughPracticeAnswerPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The practice's id as QML holds it, a JavaScript number.
    Q_PROPERTY(double practiceId READ practiceIdValue WRITE setPracticeIdValue NOTIFY configChanged)
    // 1 the standard practice, 2 a personal one.
    Q_PROPERTY(int type READ type WRITE setType NOTIFY configChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY configChanged)
    Q_PROPERTY(int routeId READ routeId WRITE setRouteId NOTIFY configChanged)
    Q_PROPERTY(BreakthroughPracticeProvider *holder READ holder CONSTANT)
    // The holder's lesson when the page was made: every mark is reported with it.
    Q_PROPERTY(double lessonId READ lessonIdValue CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY contentChanged)
    Q_PROPERTY(bool error READ error NOTIFY contentChanged)
    Q_PROPERTY(bool hasQuestions READ hasQuestions NOTIFY contentChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY contentChanged)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY configChanged)
    // {"icon", "text", "color"} of the header's three result views.
    Q_PROPERTY(QVariantMap scoreLook READ scoreLook NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap rightsLook READ rightsLook NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap wrongsLook READ wrongsLook NOTIFY contentChanged)
public:
    static constexpr const char *nothingToPrint = "先去生成强化练习吧";

    explicit BreakthroughPracticeAnswerPageState(QObject *parent = nullptr);

    qint64 practiceId() const { return _practiceId; }
    void setPracticeId(qint64 id);
    double practiceIdValue() const { return QmlId::toNumber(_practiceId); }
    void setPracticeIdValue(double id);
    int type() const { return _type; }
    void setType(int type);
    QString name() const { return _name; }
    void setName(const QString &name);
    int routeId() const { return _routeId; }
    void setRouteId(int id);

    BreakthroughPracticeProvider *holder() const { return _holder; }
    qint64 lessonId() const { return _lessonId; }
    double lessonIdValue() const { return QmlId::toNumber(_lessonId); }
    bool loading() const { return _holder->isPracticeLoading(); }
    bool error() const { return !loading() && _holder->isPracticeError(); }
    bool hasQuestions() const { return !_holder->questionList().empty(); }
    QString countText() const;
    QColor nameColor() const;
    QVariantMap scoreLook() const;
    QVariantMap rightsLook() const;
    QVariantMap wrongsLook() const;

    // Loads the practice.
    void getBreakthroughList();

    Q_INVOKABLE void back();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void closePage();
    Q_INVOKABLE void printTapped();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void configChanged();
    void contentChanged();
    // Each time the page counts user activity (the idle sign-out's countdown is set back).
    void activityCounted();

private:
    qint64 statValue(const char *key) const;
    void leave();

    BreakthroughPracticeProvider *_holder;
    qint64 _practiceId = 0;
    int _type = 0;
    QString _name;
    int _routeId = 0;
    qint64 _lessonId = 0;
    RouteLeaveWatch _leaveWatch;
};
