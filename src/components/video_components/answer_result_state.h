#pragma once

#include "components/video_components/question_page_state.h"
#include "utils/json.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class AnswerResultState;

// The question pages of a quiz, one row each, made once with the quiz.
class QuizPageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its quiz")
public:
    enum Role { PageRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void fill(const QList<QuestionPageState *> &pages);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QuestionPageState *> _pages;
};

// A quiz of single-choice questions, one page at a time, each with its own countdown
// (QuestionPageState). It counts the questions right at the first try, keeps which ones were
// right and which were missed, moves from page to page and, after the last question, says so
// (finish) and shows its summary, and from there the review of a tapped question. It reports
// nothing and stores nothing.
//
// The questions (a list of question maps: the lesson item's "data") are taken once, the first
// time they are given, normally when the quiz is made; a later value changes nothing. A quiz
// never starts over: a view that shows another item's questions makes a quiz of its own.
//
// The lesson page's quiz and the earlier pages' differ only in their QuizRules.
class AnswerResultState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariant questions READ questions WRITE setQuestionsVariant NOTIFY questionsChanged)
    Q_PROPERTY(int count READ count NOTIFY questionsChanged)
    Q_PROPERTY(QuizPageModel *pages READ pages CONSTANT)
    // The page shown: it changes when a move to the next page is half way.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool isCompleted READ isCompleted NOTIFY changed)
    Q_PROPERTY(int correctCount READ correctCount NOTIFY changed)
    // Indexes of the questions missed (a wrong tap or a time-out) and of those right at the
    // first try, each once, in the order it happened.
    Q_PROPERTY(QList<int> wrongQuestion READ wrongQuestion NOTIFY changed)
    Q_PROPERTY(QList<int> correctQuestion READ correctQuestion NOTIFY changed)
    // One QuestionStatus per question.
    Q_PROPERTY(QList<int> questionStatuses READ questionStatuses NOTIFY changed)
    // What the summary is handed: the two lists above, or none for a quiz whose summary marks nothing.
    Q_PROPERTY(QList<int> summaryErrorList READ summaryErrorList NOTIFY changed)
    Q_PROPERTY(QList<int> summaryCorrectList READ summaryCorrectList NOTIFY changed)
    Q_PROPERTY(bool showReview READ showReview NOTIFY changed)
    Q_PROPERTY(int reviewIndex READ reviewIndex NOTIFY changed)
    // Where the page view stands, in pages: between two pages while it moves.
    Q_PROPERTY(qreal pagePosition READ pagePosition NOTIFY frame)
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    // The pages the view keeps made: the one shown, the one moving out, and the next one,
    // made ahead while the view stands so that no page is made during a move.
    Q_PROPERTY(int firstMadePage READ firstMadePage NOTIFY changed)
    Q_PROPERTY(int lastMadePage READ lastMadePage NOTIFY changed)
public:
    static constexpr int moveMs = 500;

    // The lesson page's quiz.
    explicit AnswerResultState(QObject *parent = nullptr);
    AnswerResultState(const QuizRules &rules, QObject *parent);

    const QuizRules &rules() const { return _rules; }

    QVariant questions() const;
    void setQuestionsVariant(const QVariant &questions);
    // Takes the questions, unless it has some already.
    void setQuestions(const Json &questions);

    int count() const { return int(_pageStates.size()); }
    QuizPageModel *pages() const { return _pages; }
    QuestionPageState *page(int index) const { return _pageStates.value(index); }
    int currentIndex() const { return _currentIndex; }
    bool isCompleted() const { return _isCompleted; }
    int correctCount() const { return _correctCount; }
    QList<int> wrongQuestion() const { return _wrongQuestion; }
    QList<int> correctQuestion() const { return _correctQuestion; }
    QList<int> questionStatuses() const;
    QList<int> summaryErrorList() const { return _rules.marksSummary ? _wrongQuestion : QList<int>(); }
    QList<int> summaryCorrectList() const { return _rules.marksSummary ? _correctQuestion : QList<int>(); }
    bool showReview() const { return _showReview; }
    int reviewIndex() const { return _reviewIndex; }
    qreal pagePosition() const;
    bool moving() const { return _moveTo >= 0; }
    int firstMadePage() const { return moving() ? _moveFrom : _position; }
    int lastMadePage() const { return (moving() ? _moveTo : _position) + 1; }

    // A tap on a number of the summary: the review opens at that question.
    Q_INVOKABLE void openReview(int index);
    // A frame of the view while the pages move.
    Q_INVOKABLE void tick() { Q_EMIT frame(); }

    void classBegin() override { _complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void questionsChanged();
    void changed();
    void frame();
    // The last question is done; the summary follows.
    void finish();

private:
    void start();
    void _nextQuestion(int from);
    void _handleCorrectAnswer();
    void endMove();
    void notify();

    const QuizRules _rules;
    bool _complete = true;
    bool _taken = false;
    Json _questions = Json::array();
    QList<QuestionPageState *> _pageStates;
    QuizPageModel *_pages;
    int _currentIndex = 0;
    bool _isCompleted = false;
    int _correctCount = 0;
    QList<int> _wrongQuestion;
    QList<int> _correctQuestion;
    bool _showReview = false;
    int _reviewIndex = 0;
    int _position = 0; // the page the view stands at
    // The move under way: from one page to the next; -1 when the view stands.
    int _moveFrom = -1;
    int _moveTo = -1;
    qint64 _moveStart = 0;
    QList<QPointer<ScheduledTimer>> _moveTimers;
};

// The earlier lesson pages' quiz: its time-out toast stands lower and longer, it never calls
// finish, and its summary marks no question.
class AnswerResultFirstState : public AnswerResultState
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit AnswerResultFirstState(QObject *parent = nullptr)
        : AnswerResultState(QuizRules::earlier(), parent)
    {}
};
