#pragma once

#include "pages/video/exercise_question_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>
#include <chrono>

class ScheduledTimer;

// The answer review of one exercise item: its questions with their marks and solutions, read
// from the lesson holder and written through its index-addressed members, so the flags live in
// the lesson data and every notification changes the cards in place.
class AnswerRegardNewWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(ExerciseQuestionModel *questions READ questions CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    // The list the cards stand in: its window's next frame starts the wait before a scroll.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    static constexpr std::chrono::milliseconds scrollDelay{300};

    explicit AnswerRegardNewWidgetState(QObject *parent = nullptr);
    ~AnswerRegardNewWidgetState() override;

    int index() const { return _index; }
    void setIndex(int index);
    ExerciseQuestionModel *questions() const { return _questions; }
    int selectedIndex() const { return _selectedIndex; }
    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);

    // The student's own mark of question `position`: 1 right, 2 wrong. Reported every time.
    Q_INVOKABLE void mark(int position, int status);
    // Opens or closes the solution of question `position`. When it opens and its card is on
    // screen, the list scrolls to the card 300 ms after the next frame.
    Q_INVOKABLE void toggleSolution(int position, bool cardOnScreen);
    // A tap on the card of explanation video `video` of question `position`.
    Q_INVOKABLE void chooseVideo(int position, int video);
    // The solution panel of question `position` was built: its question map goes to the
    // debug console.
    Q_INVOKABLE void solutionBuilt(int position) const;

Q_SIGNALS:
    void indexChanged();
    void selectedIndexChanged();
    void viewChanged();
    void scrollRequested(int position);
    void playVideo(const QVariant &entry);

private:
    void refresh();
    void setSelectedIndex(int position);
    void scrollLater(int position);

    int _index = -1;
    int _selectedIndex = 0;
    ExerciseQuestionModel *_questions;
    QPointer<QQuickItem> _view;
    QPointer<ScheduledTimer> _scrollTimer;
};
