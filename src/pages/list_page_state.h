#pragma once

#include "pages/lesson_list_model.h"
#include "pages/list_chip_model.h"
#include "pages/list_filter_model.h"
#include "providers/list_provider.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSet>

// The state of the course list page: the filter panel, lesson-preparation mode, and every
// action of its header, filter chips and lesson cards.
class ListPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ListProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    // Ids as QML numbers (doubles), which hold every whole number up to 2^53 exactly.
    Q_PROPERTY(double sectionId READ sectionIdNumber WRITE setSectionIdNumber NOTIFY configChanged)
    Q_PROPERTY(bool isShowInfo READ isShowInfo WRITE setIsShowInfo NOTIFY configChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY configChanged)
    // The page's own route: what its back control and the error panel's close remove.
    Q_PROPERTY(double routeId READ routeIdNumber WRITE setRouteIdNumber NOTIFY configChanged)
    Q_PROPERTY(bool isPreparation READ isPreparation CONSTANT)
    Q_PROPERTY(bool isFilterOpen READ isFilterOpen NOTIFY filterOpenChanged)
    Q_PROPERTY(bool showHeaderButtons READ showHeaderButtons NOTIFY configChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString cardPicture READ cardPicture NOTIFY contentChanged)
    Q_PROPERTY(LessonListModel *lessons READ lessons CONSTANT)
    Q_PROPERTY(ListFilterModel *filters READ filters CONSTANT)
public:
    struct FilterRow
    {
        const char *key;
        const char *label;
    };
    static const QList<FilterRow> &filterRows();

    explicit ListPageState(QObject *parent = nullptr);

    ListProvider *provider() const { return _provider; }
    void setProvider(ListProvider *provider);
    qint64 sectionId() const { return _sectionId; }
    void setSectionId(qint64 id);
    bool isShowInfo() const { return _isShowInfo; }
    void setIsShowInfo(bool show);
    QString subject() const { return _subject; }
    void setSubject(const QString &subject);
    qint64 routeId() const { return _routeId; }
    void setRouteId(qint64 id);
    double sectionIdNumber() const { return double(_sectionId); }
    void setSectionIdNumber(double id) { setSectionId(qint64(id)); }
    double routeIdNumber() const { return double(_routeId); }
    void setRouteIdNumber(double id) { setRouteId(qint64(id)); }

    bool isPreparation() const { return _isPreparation; }
    bool isFilterOpen() const { return _isFilterOpen; }
    bool showHeaderButtons() const { return _sectionId == 20 && _isShowInfo; }
    QString title() const;
    QString cardPicture() const;
    LessonListModel *lessons() const { return _lessons; }
    ListFilterModel *filters() const { return _filters; }
    bool isPrinting(qint64 lessonId) const { return _printing.contains(lessonId); }

    // The filter panel's ease-out curve over its 0..1 run.
    Q_INVOKABLE static qreal easeOut(qreal t);

    // Header.
    Q_INVOKABLE void back();
    Q_INVOKABLE void toggleFilter();
    Q_INVOKABLE void reviewBookTapped();
    Q_INVOKABLE void practiceTapped();
    // Filter panel.
    Q_INVOKABLE void chipTapped(const QString &rowKey, int option);
    // Network-error panel.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void closePage();
    // Lesson cards, by row.
    Q_INVOKABLE void cardTapped(int row);
    Q_INVOKABLE void printButtonTapped(int row);
    Q_INVOKABLE void choiceTapped(int row, const QString &material);
    Q_INVOKABLE void closePrintPanel(int row);
    Q_INVOKABLE void printTapped(int row);

    void classBegin() override {}
    void componentComplete() override {}

Q_SIGNALS:
    void providerChanged();
    void configChanged();
    void filterOpenChanged();
    void contentChanged();
    // Each time the page counts user activity (the idle sign-out's countdown is set back).
    void activityCounted();

private:
    std::optional<Json> textbookArguments(const QString &what) const;
    void resetCountdown();
    void providerNotified();
    Json lesson(int row) const;
    void leave();

    QPointer<ListProvider> _provider;
    qint64 _sectionId = 0;
    bool _isShowInfo = false;
    QString _subject;
    qint64 _routeId = 0;
    bool _isPreparation = false;
    bool _isFilterOpen = false;
    QSet<qint64> _printing;
    LessonListModel *_lessons;
    ListFilterModel *_filters;
};
