#pragma once

#include "providers/review_book_provider.h"
#include "utils/qml_id.h"
#include "utils/row_sync_model.h"

#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <optional>

class ReviewBookPageState;

// The lessons column: one row per lesson of the book, with its title, its number of wrong
// questions and whether it is the selected one.
class ReviewLessonModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the review book page")
public:
    enum Role { TitleRole = Qt::UserRole + 1, CountRole, SelectedRole };

    using RowSyncModel::RowSyncModel;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void refresh(const Json &lessons);
};

// The right side's list: the answer card first, then one card per wrong question of the
// selected lesson; empty when that lesson has none.
class ReviewCardModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the review book page")
public:
    enum Role {
        IsAnswerCardRole = Qt::UserRole + 1,
        QuestionRole,
        DayRole,
        SourceRole,
        KnowledgeRole,
        StemRole,
        OptionsRole,
        StarsRole,
        ReasonFlagsRole,
    };

    using RowSyncModel::RowSyncModel;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void refresh(const Json &questions, const QStringList &labels);
};

// The answers under the answer card's switch, one per question, while the switch is on.
class ReviewAnswerModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the review book page")
public:
    enum Role { TextRole = Qt::UserRole + 1 };

    using RowSyncModel::RowSyncModel;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void refresh(const Json &questions, bool on);
};

// The state of the review book page: the selected lesson, the error-reason labels of the
// subject, and the taps on lessons, the answer switch, stars, reasons and print. The book
// lives in the review book holder, which outlives the page.
class ReviewBookPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The textbook as QML holds it, a JavaScript number.
    Q_PROPERTY(double textbookId READ textbookIdValue WRITE setTextbookIdValue NOTIFY configChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY configChanged)
    // The lesson to select first; null or undefined when none is given.
    Q_PROPERTY(QVariant lessonId READ lessonIdValue WRITE setLessonIdValue NOTIFY configChanged)
    // The page's own route: what its back control and the error panel's close remove.
    Q_PROPERTY(int routeId READ routeId WRITE setRouteId NOTIFY configChanged)
    Q_PROPERTY(ReviewBookProvider *holder READ holder CONSTANT)
    Q_PROPERTY(ReviewLessonModel *lessons READ lessons CONSTANT)
    Q_PROPERTY(ReviewCardModel *cards READ cards CONSTANT)
    Q_PROPERTY(ReviewAnswerModel *answers READ answers CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY contentChanged)
    // Told only when the labels change, so the reason rows outlive the taps on them.
    Q_PROPERTY(QStringList reasonStrList READ reasonStrList NOTIFY reasonStrListChanged)
    // The book asked for on this visit has not come yet: the page shows that it waits.
    Q_PROPERTY(bool loading READ loading NOTIFY contentChanged)
    Q_PROPERTY(bool hasQuestions READ hasQuestions NOTIFY contentChanged)
    Q_PROPERTY(bool answerSwitch READ answerSwitch NOTIFY contentChanged)
public:
    static constexpr const char *emptyBook = "错题空空如也呢";
    static constexpr const char *reviewTypes = R"(["reviewbook"])";

    explicit ReviewBookPageState(QObject *parent = nullptr);

    // The error-reason labels of a subject, by its exact text.
    static QStringList setReasonStrList(const QString &subject);
    // The proficiency a question's "level" holds: a number or its decimal text, else 0.
    static double level(const Json &question);
    // Lit stars of a level, 0 to 3.
    static int litStars(double level);
    // The level a tap on star `star` (0 to 2) sets, and whether it is reported.
    struct StarTap
    {
        int level;
        bool sent;
    };
    static StarTap starTap(double level, int star);
    // A card's stem: its number, "." and the stem HTML.
    static QString stemText(int position, const Json &question);
    // The option lines of a single-choice question; none for any other type.
    static QStringList optionTexts(const Json &question);
    // The answer card's line of a question: its number, "、" and its answer.
    static QString answerText(int position, const Json &question);

    qint64 textbookId() const { return _textbookId; }
    void setTextbookId(qint64 id);
    double textbookIdValue() const { return QmlId::toNumber(_textbookId); }
    void setTextbookIdValue(double id) { setTextbookId(QmlId::fromNumber(id).value_or(0)); }
    QString subject() const { return _subject; }
    void setSubject(const QString &subject);
    std::optional<qint64> lessonId() const { return _lessonId; }
    void setLessonId(std::optional<qint64> id);
    QVariant lessonIdValue() const;
    void setLessonIdValue(const QVariant &id);
    int routeId() const { return _routeId; }
    void setRouteId(int id);

    ReviewBookProvider *holder() const { return _holder; }
    ReviewLessonModel *lessons() const { return _lessons; }
    ReviewCardModel *cards() const { return _cards; }
    ReviewAnswerModel *answers() const { return _answers; }
    int selectedIndex() const { return _selectedIndex; }
    const QStringList &letters() const { return _letters; }
    QStringList reasonStrList() const { return _reasonStrList; }
    bool loading() const { return _holder->isLoading(); }
    bool hasQuestions() const;
    bool answerSwitch() const;

    // Loads the book; the reply selects the first lesson and fills the reason flags.
    Q_INVOKABLE void getReviewBookList();
    // App bar and the network-error panel.
    Q_INVOKABLE void back();
    Q_INVOKABLE void closePage();
    Q_INVOKABLE void printTapped();
    // Lessons column.
    Q_INVOKABLE void lessonTapped(int row);
    // Answer card and question cards, by the question's position in the selected lesson.
    Q_INVOKABLE void answerSwitchChanged(bool on);
    Q_INVOKABLE void starTapped(int question, int star);
    Q_INVOKABLE void reasonTapped(int question, int label);

    // Files the print request of a lesson and tells the student the outcome.
    void printData(qint64 id);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void configChanged();
    void contentChanged();
    void reasonStrListChanged();

private:
    void onFirstLoad(const Json &lessons);
    void refresh();
    void leave();
    // A question's ids for a report; nothing, logged, when either is not a whole number.
    std::optional<std::pair<qint64, qint64>> reportIds(const Json &question) const;

    ReviewBookProvider *_holder;
    qint64 _textbookId = 0;
    QString _subject;
    std::optional<qint64> _lessonId;
    int _routeId = 0;
    int _selectedIndex = 0;
    QStringList _letters;
    QStringList _reasonStrList;
    ReviewLessonModel *_lessons;
    ReviewCardModel *_cards;
    ReviewAnswerModel *_answers;
};
