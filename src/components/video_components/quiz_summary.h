#pragma once

#include "components/video_components/question_page_state.h"
#include "utils/json.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>

// The score of a quiz as its summary and review show it.
struct QuizScore
{
    int accuracy = 0;    // percent, the nearest whole number, a half going up; 0 without questions
    QString picture;     // the review's band picture
    QColor color;        // the review's band colour
    QColor summaryColor; // the summary's: red below 60, green from 60
    static QuizScore of(int correctCount, int totalQuestions);
};

// The numbered questions of a summary or a review, coloured by result: wrong first, then
// right, otherwise neither. The review's current question is marked; only its row and the
// one it leaves change when it moves.
class QuestionNumberModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a summary or review")
public:
    enum Tone { NoTone, RightTone, WrongTone };
    Q_ENUM(Tone)
    enum Role { NumberRole = Qt::UserRole + 1, ToneRole, CurrentRole, FillRole, InkRole, BorderRole };

    using QAbstractListModel::QAbstractListModel;

    static Tone toneOf(int index, const QList<int> &errorList, const QList<int> &correctList);

    // Made once, before a view shows it.
    void fill(int count, const QList<int> &errorList, const QList<int> &correctList);
    void setCurrent(int index);
    int current() const { return _current; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Tone> _tones;
    int _current = -1;
};

// What the summary and the review of a quiz are made with: the number of questions, how many
// were right at the first try and which were wrong and which right. They are taken for good
// when the object is complete (keep); a later change of them changes nothing.
class QuizResultState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(int totalQuestions READ totalQuestions WRITE setTotalQuestions NOTIFY kept)
    Q_PROPERTY(int correctCount READ correctCount WRITE setCorrectCount NOTIFY kept)
    // 0-based indexes.
    Q_PROPERTY(QList<int> errorList READ errorList WRITE setErrorList NOTIFY kept)
    Q_PROPERTY(QList<int> correctList READ correctList WRITE setCorrectList NOTIFY kept)
    Q_PROPERTY(int wrongCount READ wrongCount NOTIFY kept)
    Q_PROPERTY(int accuracy READ accuracy NOTIFY kept)
public:
    using QObject::QObject;

    // Takes the inputs set so far for good; only the first call counts.
    void keep();
    bool isKept() const { return _kept; }

    int totalQuestions() const { return _totalQuestions; }
    void setTotalQuestions(int total);
    int correctCount() const { return _correctCount; }
    void setCorrectCount(int count);
    QList<int> errorList() const { return _errorList; }
    void setErrorList(const QList<int> &list);
    QList<int> correctList() const { return _correctList; }
    void setCorrectList(const QList<int> &list);
    int wrongCount() const { return _totalQuestions - _correctCount; }
    int accuracy() const { return _score.accuracy; }
    const QuizScore &score() const { return _score; }

    void classBegin() override {}
    void componentComplete() override { keep(); }

Q_SIGNALS:
    void kept();

protected:
    // The inputs were just kept.
    virtual void onKept() = 0;

private:
    bool _kept = false;
    int _totalQuestions = 0;
    int _correctCount = 0;
    QList<int> _errorList;
    QList<int> _correctList;
    QuizScore _score;
};

// The summary after the last question: the accuracy counted up from 0 over one second once
// it is first drawn, the right and wrong counts and a number per question.
class AnswerCompletedState : public QuizResultState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accuracyColor READ accuracyColor NOTIFY kept)
    Q_PROPERTY(QuestionNumberModel *numbers READ numbers CONSTANT)
    // The counted value now.
    Q_PROPERTY(int shownAccuracy READ shownAccuracy NOTIFY frame)
    Q_PROPERTY(bool counting READ counting NOTIFY frame)
    Q_PROPERTY(bool countDone READ countDone NOTIFY frame)
public:
    static constexpr int countMs = 1000;

    explicit AnswerCompletedState(QObject *parent = nullptr);

    // Starts the count-up; only the first call counts.
    Q_INVOKABLE void startCount();
    Q_INVOKABLE void tick() { Q_EMIT frame(); }

    QColor accuracyColor() const { return score().summaryColor; }
    QuestionNumberModel *numbers() const { return _numbers; }
    int shownAccuracy() const;
    bool counting() const;
    bool countDone() const;

Q_SIGNALS:
    void frame();

protected:
    void onKept() override;

private:
    QuestionNumberModel *_numbers;
    qint64 _countStart = -1;
};

// The review of every question, opened from a number of the summary: the score band, the
// counts, a chip per question and the chosen question with its options and right answer.
// Only a tapped chip changes the question shown.
class AnswerEveryState : public QuizResultState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant questions READ questionsVariant WRITE setQuestionsVariant NOTIFY kept)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY kept)
    Q_PROPERTY(QString scorePicture READ scorePicture NOTIFY kept)
    Q_PROPERTY(QColor scoreColor READ scoreColor NOTIFY kept)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY kept)
    Q_PROPERTY(QString rightText READ rightText NOTIFY kept)
    Q_PROPERTY(QString wrongText READ wrongText NOTIFY kept)
    Q_PROPERTY(QuestionNumberModel *chips READ chips CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY currentChanged)
    Q_PROPERTY(QuizOptionModel *options READ options CONSTANT)
    Q_PROPERTY(QString answerText READ answerText NOTIFY currentChanged)
public:
    explicit AnswerEveryState(QObject *parent = nullptr);

    // A tap on chip `index`.
    Q_INVOKABLE void select(int index);

    QVariant questionsVariant() const { return json::toVariant(_questions); }
    void setQuestionsVariant(const QVariant &questions);
    void setQuestions(const Json &questions);
    int initialIndex() const { return _initialIndex; }
    void setInitialIndex(int index);

    QString scorePicture() const { return score().picture; }
    QColor scoreColor() const { return score().color; }
    QString scoreText() const;
    QString rightText() const;
    QString wrongText() const;
    QuestionNumberModel *chips() const { return _chips; }
    int currentIndex() const { return _currentIndex; }
    QString caption() const { return _current.caption; }
    QuizOptionModel *options() const { return _options; }
    QString answerText() const;

Q_SIGNALS:
    void currentChanged();

protected:
    void onKept() override;

private:
    void showQuestion();

    Json _questions = Json::array();
    int _initialIndex = 0;
    QuestionNumberModel *_chips;
    int _currentIndex = 0;
    QuizQuestion _current;
    QuizOptionModel *_options;
};
