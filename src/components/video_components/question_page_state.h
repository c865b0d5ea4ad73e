#pragma once

#include "utils/json.h"
#include "utils/row_sync_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <functional>

class QuestionPageState;
class ScheduledTimer;

// What one single-choice question of a quiz shows: its stem, its options and the label of
// the right option. A question the service sent without a stem or options shows them empty.
struct QuizQuestion
{
    QString caption;     // HTML
    QStringList options; // HTML, in order
    QString solution;    // the right option's label

    static QuizQuestion from(const Json &question);
};

// What sets the two quizzes apart: the lesson page's and the earlier pages'.
struct QuizRules
{
    int timeLimit = 15; // seconds per question
    int toastDuration = 2000;
    qreal toastRight = 300; // design units
    qreal toastTop = 200;   // design units on the height factor
    // onFinish is called after the last question.
    bool finishes = true;
    // The summary is handed the lists of right and wrong questions and opens the review of
    // a tapped number; otherwise it gets empty lists and its numbers do nothing.
    bool marksSummary = true;

    static QuizRules lesson() { return {}; }
    static QuizRules earlier()
    {
        QuizRules r;
        r.toastDuration = 2500;
        r.toastRight = 0;
        r.toastTop = 300;
        r.finishes = false;
        r.marksSummary = false;
        return r;
    }
};

// How an option is drawn.
struct OptionLook
{
    QColor fill;
    QColor ink;    // letter and text
    QColor border; // transparent when there is none
    bool shaken = false;
    bool operator==(const OptionLook &) const = default;
};

// The options of a question, one row each, with the look each has on its page now. Rows
// change in place when the page's state does.
class QuizOptionModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a quiz page or review")
public:
    enum Role { TextRole = Qt::UserRole + 1, FillRole, InkRole, BorderRole, ShakenRole };

    // Without a page every option has the neutral look.
    explicit QuizOptionModel(const QuestionPageState *page, QObject *parent = nullptr);

    void setOptions(const QStringList &options);
    // The looks changed (the page's answer state).
    void looksChanged();

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const QuestionPageState *_page;
};

// One question page of a quiz: its countdown, the judging of a tap, the one-second feedback
// of a right answer, a wrong one or a time-out, and the move on. Its state lives from its
// question's page coming on screen (show) until that page leaves the page view (release);
// after that nothing it does changes anything. Every timer goes through the scheduler and
// belongs to the page.
class QuestionPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its quiz")
    Q_PROPERTY(int questionIndex READ questionIndex CONSTANT)
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(QuizOptionModel *options READ options CONSTANT)
    Q_PROPERTY(int timeLimit READ timeLimit CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(int remainingTime READ remainingTime NOTIFY changed)
    // What the ring is filled to, and its colour (and its number's).
    Q_PROPERTY(qreal fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QColor ringColor READ ringColor NOTIFY changed)
    Q_PROPERTY(bool answered READ answered NOTIFY changed)
    // -1 nothing shown, 1 right, 0 wrong.
    Q_PROPERTY(int answerState READ answerState NOTIFY changed)
    Q_PROPERTY(int rightIndex READ rightIndex NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool isTimeout READ isTimeout NOTIFY changed)
    Q_PROPERTY(bool showResult READ showResult NOTIFY changed)
    Q_PROPERTY(bool isRight READ isRight NOTIFY changed)
    Q_PROPERTY(bool isMissed READ isMissed NOTIFY changed)
    Q_PROPERTY(bool showRightPicture READ showRightPicture NOTIFY changed)
    // The wrongly chosen option's rotation now, in radians.
    Q_PROPERTY(qreal shakeAngle READ shakeAngle NOTIFY frame)
    // The right-answer picture's turn and scale now: 0 to 1, past 1 on the way.
    Q_PROPERTY(qreal turn READ turn NOTIFY frame)
    // Something on the page moves: the view asks for frames (tick) while it does.
    Q_PROPERTY(bool animating READ animating NOTIFY frame)
public:
    static constexpr int feedbackMs = 1000;
    static constexpr int shakeMs = 100;
    static constexpr qreal shakeAmplitude = 0.05;
    static constexpr int turnMs = 500;

    struct Callbacks
    {
        std::function<void()> onNext;          // the quiz moves on
        std::function<void()> onCorrectAnswer; // one more right at the first try
        std::function<void(int)> onCorrect;    // this question was right at the first try
        std::function<void(int)> onWrong;      // this question was missed
    };

    QuestionPageState(int questionIndex, QuizQuestion question, const QuizRules &rules, Callbacks callbacks,
                      QObject *parent = nullptr);

    // The page came on screen: the countdown starts. Only the first call counts.
    void show();
    // The page left the page view: its countdown and delays are cancelled for good.
    void release();

    // A tap on option `option`.
    Q_INVOKABLE void answer(int option);
    // A frame of the view while it animates.
    Q_INVOKABLE void tick() { Q_EMIT frame(); }

    // The ring's colour with `remaining` of `limit` seconds left.
    static QColor ringColorFor(int remaining, int limit);
    // The look of option `option` in this state.
    static OptionLook optionLook(int option, bool isTimeout, int answerState, int rightIndex,
                                 int selectedIndex);
    // The shaken option's angle `elapsedMs` into the shake.
    static qreal shakeAngleAt(qint64 elapsedMs);

    int questionIndex() const { return _questionIndex; }
    const QuizQuestion &question() const { return _question; }
    QString caption() const { return _question.caption; }
    QuizOptionModel *options() const { return _options; }
    int timeLimit() const { return _rules.timeLimit; }
    bool shown() const { return _shown; }
    int remainingTime() const { return _remainingTime; }
    qreal fraction() const;
    QColor ringColor() const { return ringColorFor(_remainingTime, _rules.timeLimit); }
    bool answered() const { return _answered; }
    int answerState() const { return _answerState; }
    int rightIndex() const { return _rightIndex; }
    int selectedIndex() const { return _selectedIndex; }
    bool isTimeout() const { return _isTimeout; }
    bool showResult() const { return _showResult; }
    bool isRight() const { return _isRight; }
    bool isMissed() const { return _isMissed; }
    bool showRightPicture() const { return _showResult && _isRight; }
    OptionLook optionLook(int option) const;
    qreal shakeAngle() const;
    qreal turn() const;
    bool animating() const;
    // Whether the countdown is running.
    bool counting() const;

Q_SIGNALS:
    void changed();
    void frame();

private:
    void _startTimer();
    void restartCountdown();
    void countdownTick();
    void _handleTimeout();
    void endFeedback();
    // Tells the quiz to move on: once per question, whichever of the delayed move after a
    // right answer and a time-out in that second comes first.
    void moveOn();
    void notify();
    static qint64 nowMs();

    const int _questionIndex;
    const QuizQuestion _question;
    const QuizRules _rules;
    const Callbacks _callbacks;
    QuizOptionModel *_options;

    bool _shown = false;
    bool _released = false;
    bool _movedOn = false;
    int _remainingTime;
    QPointer<ScheduledTimer> _timer;
    bool _answered = false;
    int _answerState = -1;
    int _rightIndex = -1;
    int _selectedIndex = 0;
    bool _isTimeout = false;
    bool _showResult = false;
    bool _isRight = false;
    bool _isMissed = false;
    qint64 _shakeStart = -1; // scheduler time in ms; -1 when not shaking
    qint64 _turnStart = -1;
};
