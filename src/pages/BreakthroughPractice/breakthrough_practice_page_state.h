#pragma once

#include "pages/BreakthroughPractice/route_leave_watch.h"
#include "providers/breakthrough_practice_provider.h"
#include "utils/qml_id.h"
#include "utils/row_sync_model.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariant>

class BreakthroughPracticePageState;
class PdfPreview;

// The lessons column of the practice page: one row per lesson of the overview, open or not
// by the page's lesson states, chosen when it is the holder's current lesson.
class PracticeLessonModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the practice page")
public:
    enum Role { TitleRole = Qt::UserRole + 1, OpenRole, ChosenRole };

    explicit PracticeLessonModel(BreakthroughPracticePageState *page);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void refresh();

private:
    struct RowState
    {
        bool open = true;
        bool chosen = false;
        bool operator==(const RowState &) const = default;
    };
    RowState rowState(int row) const;

    BreakthroughPracticePageState *_page;
    QList<RowState> _states;
};

// The practice cards: the lesson's standard practice, when there is one, then its personal
// practices in the overview's order.
class PracticeCardModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the practice page")
public:
    enum Role {
        IsStandardRole = Qt::UserRole + 1,
        ExclusiveIndexRole,
        TitleRole,
        AmountRole,
        ScoreRole,
        RightRole,
        WrongRole,
        CreateTextRole,
        FinishTextRole,
        IsNewRole,
        AppearingRole,
    };

    explicit PracticeCardModel(BreakthroughPracticePageState *page);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void refresh();

    // The card's practice map; null outside the rows.
    const Json &practice(int row) const;
    bool isStandard(int row) const;
    // The card's position among the personal practices; -1 for the standard one.
    int exclusiveIndex(int row) const;

private:
    struct RowState
    {
        bool isNew = false;
        bool appearing = false;
        bool operator==(const RowState &) const = default;
    };
    RowState rowState(int row) const;

    BreakthroughPracticePageState *_page;
    QList<RowState> _states;
};

// The state of the practice page: the chosen lesson row, the first-load rule, the taps on
// lessons and cards, generation, the answer page and the print preview. The data lives in
// the practice holder, which outlives the page; the holder is emptied however the page's
// route leaves the stack.
class BreakthroughPracticePageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The textbook as QML holds it, a JavaScript number.
    Q_PROPERTY(double textbookId READ textbookIdValue WRITE setTextbookIdValue NOTIFY configChanged)
    // One {"id", "status"} per lesson, paired with the overview's lessons by position.
    Q_PROPERTY(
        QVariant lessonsStatus READ lessonsStatusValue WRITE setLessonsStatusValue NOTIFY configChanged)
    // The page's own route: what its back control and the error panel's close remove.
    Q_PROPERTY(int routeId READ routeId WRITE setRouteId NOTIFY configChanged)
    Q_PROPERTY(BreakthroughPracticeProvider *holder READ holder CONSTANT)
    Q_PROPERTY(PracticeLessonModel *lessons READ lessons CONSTANT)
    Q_PROPERTY(PracticeCardModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool hasExclusive READ hasExclusive NOTIFY contentChanged)
public:
    static constexpr const char *generationFailed = "生成失败，请稍后再试";

    explicit BreakthroughPracticePageState(QObject *parent = nullptr);

    qint64 textbookId() const { return _textbookId; }
    void setTextbookId(qint64 id);
    double textbookIdValue() const { return QmlId::toNumber(_textbookId); }
    void setTextbookIdValue(double id) { setTextbookId(QmlId::fromNumber(id).value_or(0)); }
    const Json &lessonsStatus() const { return _lessonsStatus; }
    void setLessonsStatus(const Json &status);
    QVariant lessonsStatusValue() const { return json::toVariant(_lessonsStatus); }
    void setLessonsStatusValue(const QVariant &status) { setLessonsStatus(json::fromVariant(status)); }
    int routeId() const { return _routeId; }
    void setRouteId(int id);

    BreakthroughPracticeProvider *holder() const { return _holder; }
    PracticeLessonModel *lessons() const { return _lessons; }
    PracticeCardModel *cards() const { return _cards; }
    bool hasExclusive() const { return !_holder->exclusiveList().empty(); }
    int selectedLessonIndex() const { return _selectedLessonIndex; }
    // Whether the lesson at `row` is open: its status is not 0 (a missing one is open).
    bool isLessonOpen(int row) const;

    // Loads the overview; the first load (and a retry) also chooses the first open lesson.
    void getBreakthroughList(bool isInit = true);

    // Top bar and the network-error panel.
    Q_INVOKABLE void back();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void closePage();
    // Lessons column.
    Q_INVOKABLE void lessonTapped(int row);
    // Cards, by row.
    Q_INVOKABLE void answerTapped(int row);
    Q_INVOKABLE void printTapped(int row);
    Q_INVOKABLE void generateTapped();
    // The first personal card has begun to appear.
    Q_INVOKABLE void appearanceShown();

    // The print preview of a practice (type 1 standard, 2 personal); returns it, or nullptr
    // when the dialog could not open. It lives until its dialog is closed and its file written,
    // also past the page.
    PdfPreview *showPrintPreviewDialog(const QString &url, qint64 id, int type);
    // Files the print request of a practice and tells the student the outcome.
    void printData(qint64 id, int type);
    // Which page files a print request: each prints its own diagnostic line of the reply.
    enum class PrintFrom { PracticePage, AnswerPage };
    // The same request from any page, its toasts shown over `context`.
    static void printPractice(QObject *context, qint64 id, int type,
                              PrintFrom from = PrintFrom::PracticePage);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void configChanged();
    void contentChanged();
    // Each time the page counts user activity (the idle sign-out's countdown is set back).
    void activityCounted();

private:
    void holderNotified();
    void onFirstLoad(const Json &lessons);
    void followCurrentLesson();
    void resetCountDown();
    void leave();
    // The id a card's practice is known by; nothing, logged, when it is not a whole number.
    std::optional<qint64> practiceId(int row) const;

    BreakthroughPracticeProvider *_holder;
    qint64 _textbookId = 0;
    Json _lessonsStatus = Json::array();
    int _routeId = 0;
    int _selectedLessonIndex = 0;
    RouteLeaveWatch _leaveWatch;
    PracticeLessonModel *_lessons;
    PracticeCardModel *_cards;
};
