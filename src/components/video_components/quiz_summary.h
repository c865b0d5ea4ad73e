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

// The summary after the last question: the accuracy counted up from 0 over one second once
// it is first drawn, the right and wrong counts and a number per question. It keeps what it
// was made with: a later change of its inputs changes nothing.
class AnswerCompletedState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int totalQuestions READ totalQuestions WRITE setTotalQuestions NOTIFY kept)
    Q_PROPERTY(int correctCount READ correctCount WRITE setCorrectCount NOTIFY kept)
    Q_PROPERTY(QList<int> errorList READ errorList WRITE setErrorList NOTIFY kept)
    Q_PROPERTY(QList<int> correctList READ correctList WRITE setCorrectList NOTIFY kept)
    Q_PROPERTY(int wrongCount READ wrongCount NOTIFY kept)
    Q_PROPERTY(int accuracy READ accuracy NOTIFY kept)
    Q_PROPERTY(QColor accuracyColor READ accuracyColor NOTIFY kept)
    Q_PROPERTY(QuestionNumberModel *numbers READ numbers CONSTANT)
    // The counted value now.
    Q_PROPERTY(int shownAccuracy READ shownAccuracy NOTIFY frame)
    Q_PROPERTY(bool counting READ counting NOTIFY frame)
    Q_PROPERTY(bool countDone READ countDone NOTIFY frame)
public:
    static constexpr int countMs = 1000;

    explicit AnswerCompletedState(QObject *parent = nullptr);

    // Takes the inputs set so far for good (QML: when the object is complete).
    void keep();
    // Starts the count-up; only the first call counts.
    Q_INVOKABLE void startCount();
    Q_INVOKABLE void tick() { Q_EMIT frame(); }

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
    QColor accuracyColor() const { return _score.summaryColor; }
    QuestionNumberModel *numbers() const { return _numbers; }
    int shownAccuracy() const;
    bool counting() const;
    bool countDone() const;

    void classBegin() override {}
    void componentComplete() override { keep(); }

Q_SIGNALS:
    void kept();
    void frame();

private:
    bool _kept = false;
    int _totalQuestions = 0;
    int _correctCount = 0;
    QList<int> _errorList;
    QList<int> _correctList;
    QuizScore _score;
    QuestionNumberModel *_numbers;
    qint64 _countStart = -1;
};

// The review of every question, opened from a number of the summary: the score band, the
// counts, a chip per question and the chosen question with its options and right answer.
// It keeps what it was made with; only a tapped chip changes the question shown.
class AnswerEveryState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int totalQuestions READ totalQuestions WRITE setTotalQuestions NOTIFY kept)
    Q_PROPERTY(int correctCount READ correctCount WRITE setCorrectCount NOTIFY kept)
    Q_PROPERTY(QVariant questions READ questionsVariant WRITE setQuestionsVariant NOTIFY kept)
    Q_PROPERTY(QList<int> errorList READ errorList WRITE setErrorList NOTIFY kept)
    Q_PROPERTY(QList<int> correctList READ correctList WRITE setCorrectList NOTIFY kept)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY kept)
    Q_PROPERTY(int accuracy READ accuracy NOTIFY kept)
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

    void keep();
    // A tap on chip `index`.
    Q_INVOKABLE void select(int index);

    int totalQuestions() const { return _totalQuestions; }
    void setTotalQuestions(int total);
    int correctCount() const { return _correctCount; }
    void setCorrectCount(int count);
    QVariant questionsVariant() const { return json::toVariant(_questions); }
    void setQuestionsVariant(const QVariant &questions);
    void setQuestions(const Json &questions);
    QList<int> errorList() const { return _errorList; }
    void setErrorList(const QList<int> &list);
    QList<int> correctList() const { return _correctList; }
    void setCorrectList(const QList<int> &list);
    int initialIndex() const { return _initialIndex; }
    void setInitialIndex(int index);

    int accuracy() const { return _score.accuracy; }
    QString scorePicture() const { return _score.picture; }
    QColor scoreColor() const { return _score.color; }
    QString scoreText() const;
    QString rightText() const;
    QString wrongText() const;
    QuestionNumberModel *chips() const { return _chips; }
    int currentIndex() const { return _currentIndex; }
    QString caption() const { return _current.caption; }
    QuizOptionModel *options() const { return _options; }
    QString answerText() const;

    void classBegin() override {}
    void componentComplete() override { keep(); }

Q_SIGNALS:
    void kept();
    void currentChanged();

private:
    void showQuestion();

    bool _kept = false;
    int _totalQuestions = 0;
    int _correctCount = 0;
    Json _questions = Json::array();
    QList<int> _errorList;
    QList<int> _correctList;
    int _initialIndex = 0;
    QuizScore _score;
    QuestionNumberModel *_chips;
    int _currentIndex = 0;
    QuizQuestion _current;
    QuizOptionModel *_options;
};
