#pragma once

#include "base/provider.h"
#include "utils/json.h"

#include <QDateTime>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <optional>

class ScheduledTimer;

// The home page's data: what "index" last gave, and whether a fetch runs. One per home page.
class IndexState : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString gradeArea READ gradeArea NOTIFY changed)
    Q_PROPERTY(QString statDay READ statDay NOTIFY changed)
    Q_PROPERTY(QVariantList courses READ courses NOTIFY changed)
public:
    using Provider::Provider;

    // Loads the home data; a failure keeps what was held.
    Q_INVOKABLE void fetchIndexData();

    bool loading() const { return _loading; }
    bool hasData() const { return _data.has_value(); }
    const std::optional<Json> &data() const { return _data; }

    QString name() const;
    // The avatar picture: 1 for "男", 2 for anything else.
    QString avatar() const;
    // "grade·area", each part empty when absent.
    QString gradeArea() const;
    QString statDay() const;
    // One map per course statistics entry: "icon", "course", "time" and "items" (each with
    // "name", "desc", "status" and "twoLine").
    QVariantList courses() const;

    // The course list of the data ("stat"), empty when there is none.
    Json stat() const;

    // The icon of a course statistics entry: by "course_id" when it is all digits, else
    // the neutral icon.
    static QString courseIcon(const Json &courseId);
    static QString neutralCourseIcon();

private:
    bool _loading = true;
    std::optional<Json> _data;
};

// The state of the home page's content: the date line's clock, the first fetch, and what
// the taps open.
class IndexPageContentState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(IndexState *indexState READ indexState WRITE setIndexState NOTIFY indexStateChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY dateTextChanged)
    Q_PROPERTY(QVariantList tiles READ tileList CONSTANT)
public:
    static constexpr int firstFetchDelayMs = 500;

    struct Tile
    {
        QString caption;
        QString picture; // "index-<section>-<subject>": -bg and -icon
        qint64 sectionId;
        qint64 subjectId;
        bool isShowInfo;
        QString captionColor;
    };
    static const QList<Tile> &tiles();

    // Where a tap on a statistics item leads: a route and its arguments.
    struct Target
    {
        QString route;
        Json arguments;
        bool refetchOnReturn = false;
    };
    static std::optional<Target> itemTarget(const Json &course, const Json &item);

    // "3月5日 星期三 09:07".
    static QString dateLine(const QDateTime &time);

    explicit IndexPageContentState(QObject *parent = nullptr);

    void classBegin() override {}
    // Inserted: the date line's clock starts, and the first fetch follows a moment later.
    void componentComplete() override;

    IndexState *indexState() const { return _indexState; }
    void setIndexState(IndexState *state);
    QString dateText() const { return _dateText; }
    QVariantList tileList() const;

    // A subject tile: opens the course list. The ids come from QML as numbers.
    Q_INVOKABLE void _nextPage(double sectionId, double subjectId, const QString &subject,
                               bool isShowInfo = false);
    // A statistics item, by the course card's and the row's positions.
    Q_INVOKABLE void openItem(int course, int item);
    // The sign-out button: asks first.
    Q_INVOKABLE void showLogoutDialog();
    void logout();
    void exitTick();

Q_SIGNALS:
    void indexStateChanged();
    void dateTextChanged();

private:
    void updateDate();
    void refetch();

    QPointer<IndexState> _indexState;
    QPointer<ScheduledTimer> _timer;
    QString _dateText;
    bool _inserted = false;
    bool _loggingOut = false;
};
