#include "pages/earlier/lesson_page_state.h"

#include "providers/lesson_provider.h"

LessonPageState::LessonPageState(QObject *parent) : EarlierPageState(parent) {}

void LessonPageState::_initData()
{
    holder().initAI();
    holder().getLessonList(lessonId(), this, [](const Json &) {});
}

void LessonPageState::catalogChoice()
{
    // The page has no page view: its item stays the first, whatever was chosen.
    if (holder().currentIndex() != 0)
        followChat(0);
    resetExercise(0);
}

#include "moc_lesson_page_state.cpp"
