#pragma once

#include "utils/row_sync_model.h"

#include <QColor>
#include <QList>
#include <QQmlEngine>

// Where a question of a quiz stands.
enum class QuestionStatus { correct, unanswer, wrong };

// "QuestionStatus." followed by the name.
QString questionStatusText(QuestionStatus status);

// The row of numbered marks over the quiz, one per question, each followed by a dash but
// the last: which questions were right, which wrong and which one is on screen. Its rows
// follow its inputs in place.
class QuestionIndicatorModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int totalQuestions READ totalQuestions WRITE setTotalQuestions NOTIFY inputChanged)
    // 1-based number of the question shown.
    Q_PROPERTY(int currentQuestion READ currentQuestion WRITE setCurrentQuestion NOTIFY inputChanged)
    // One QuestionStatus per question, as integers.
    Q_PROPERTY(
        QList<int> questionStatuses READ questionStatuses WRITE setQuestionStatuses NOTIFY inputChanged)
    Q_PROPERTY(bool isCompleted READ isCompleted WRITE setIsCompleted NOTIFY inputChanged)
    // 0-based indexes.
    Q_PROPERTY(QList<int> correctList READ correctList WRITE setCorrectList NOTIFY inputChanged)
    Q_PROPERTY(QList<int> errorList READ errorList WRITE setErrorList NOTIFY inputChanged)
public:
    enum Mark { CurrentMark, CorrectMark, WrongMark, OpenMark };
    Q_ENUM(Mark)
    enum Role {
        NumberRole = Qt::UserRole + 1,
        MarkRole,
        FillRole,
        BorderRole,
        InkRole,
        HasDashRole,
        DashRole
    };

    explicit QuestionIndicatorModel(QObject *parent = nullptr);

    // The mark of question `number` (1-based), the first case that holds: the question
    // shown while the quiz runs, right, wrong, the question shown, not reached.
    static Mark markOf(int number, int currentQuestion, bool isCompleted, const QList<int> &correctList,
                       const QList<int> &errorList);
    // The dash after a mark: red after a wrong one; after a right one red when the next
    // question is wrong, green otherwise; white after the current mark and the rest.
    static QColor dashAfter(Mark mark, QuestionStatus next);
    static QColor fillOf(Mark mark);
    static QColor borderOf(Mark mark);
    static QColor inkOf(Mark mark);

    int totalQuestions() const { return _totalQuestions; }
    void setTotalQuestions(int total);
    int currentQuestion() const { return _currentQuestion; }
    void setCurrentQuestion(int number);
    QList<int> questionStatuses() const { return _questionStatuses; }
    void setQuestionStatuses(const QList<int> &statuses);
    bool isCompleted() const { return _isCompleted; }
    void setIsCompleted(bool completed);
    QList<int> correctList() const { return _correctList; }
    void setCorrectList(const QList<int> &list);
    QList<int> errorList() const { return _errorList; }
    void setErrorList(const QList<int> &list);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void inputChanged();

private:
    void refresh();
    QuestionStatus statusOf(int index) const;

    int _totalQuestions = 0;
    int _currentQuestion = 1;
    QList<int> _questionStatuses;
    bool _isCompleted = false;
    QList<int> _correctList;
    QList<int> _errorList;
};
