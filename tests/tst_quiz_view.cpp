// The quizzes as drawn at 1920 x 1080 on the manual clock: taps on the options, the summary's
// count-up, the review opened from a number, one quiz per activity item, and the earlier
// pages' quiz.
#include "components/toast.h"
#include "components/video_components/answer_result_state.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/quiz_fixture.h"
#include "tests/support/view_fixture.h"

#include <QPointer>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

// Placed as the lesson page places it: a fresh quiz for every activity item.
const QByteArray lessonQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    id: root
    width: 1920
    height: 1080
    color: "#0b1f4f"
    property var questions
    property int item: 0
    property int finishes: 0
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    Repeater {
        model: [root.item]
        AnswerResultWidget {
            objectName: "quiz"
            x: 40
            y: 130
            width: 1380
            height: 910
            questions: root.questions
            onFinish: root.finishes++
        }
    }
}
)";

const QByteArray earlierQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    id: root
    width: 1920
    height: 1080
    color: "#0b1f4f"
    property var questions
    Component.onCompleted: ScreenScale.setScreenSize(width, height)
    AnswerResultWidgetFirst {
        objectName: "quiz"
        width: implicitWidth
        height: implicitHeight
        questions: root.questions
    }
}
)";

void flushDeletes()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TstQuizView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualScheduler> _clock;

    static AnswerResultState *quizOf(const ViewFixture &view)
    {
        QQuickItem *widget = view.find(QStringLiteral("quiz"));
        return widget ? widget->property("quiz").value<AnswerResultState *>() : nullptr;
    }
    // A view of `qml` whose quiz has the fixture's questions.
    static std::unique_ptr<ViewFixture> quizView(const QByteArray &qml)
    {
        auto view = std::make_unique<ViewFixture>(qml);
        if (view->window)
            view->root()->setProperty("questions", json::toVariant(quizFixture()));
        return view;
    }
    static QColor colorOf(QQuickItem *item)
    {
        return item ? item->property("color").value<QColor>() : QColor();
    }

    // Plays the quiz to its end: B, A (after a wrong D), C, D: 3 of 4 right.
    void playThrough(AnswerResultState *quiz)
    {
        const int right[] = {1, 0, 2, 3};
        for (int i = 0; i < quiz->count(); ++i) {
            if (i == 1) {
                quiz->page(i)->answer(3);
                _clock->advance(1s);
            }
            quiz->page(i)->answer(right[i]);
            // The last question ends the quiz on the dot: the summary's clock has not moved yet.
            _clock->advance(i + 1 < quiz->count() ? 1500ms : 1000ms);
        }
    }

private Q_SLOTS:
    void init()
    {
        // A view that warns in normal use is broken.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:\\d+")));
        _clock = std::make_unique<ManualScheduler>();
        ToastModel::instance().clear();
    }
    void cleanup()
    {
        flushDeletes();
        _clock.reset();
    }

    // A tap anywhere on an option's button judges it; the button takes the answer's colours.
    void tapJudgesAnOption()
    {
        const auto fixture = quizView(lessonQml);
        ViewFixture &view = *fixture;
        QVERIFY(view.window);
        AnswerResultState *quiz = quizOf(view);
        QVERIFY(quiz);
        QCOMPARE(quiz->count(), 4);
        QQuickItem *first = view.find(QStringLiteral("page0"));
        QTRY_VERIFY(ViewFixture::findIn(first, QStringLiteral("option2")));
        QQuickItem *wrong = ViewFixture::findIn(first, QStringLiteral("option2"));
        QQuickItem *right = ViewFixture::findIn(first, QStringLiteral("option1"));
        QCOMPARE(colorOf(wrong), QColor(255, 255, 255, 26));

        view.tap(wrong, QPointF(4, wrong->height() / 2)); // near the edge, off the text
        QCOMPARE(quiz->wrongQuestion(), QList<int>{0});
        QCOMPARE(colorOf(wrong), QColor(0xFF, 0x50, 0x7E, 58));
        view.tap(right); // ignored during the wrong answer's second
        QCOMPARE(quiz->page(0)->answerState(), 0);
        _clock->advance(1s);
        QCOMPARE(colorOf(wrong), QColor(255, 255, 255, 26));
        view.tap(right);
        QCOMPARE(colorOf(right), QColor(0x5C, 0xE4, 0x81, 58));
        QVERIFY(ViewFixture::findIn(first, QStringLiteral("rightPicture"))->isVisible());
        QCOMPARE(quiz->correctCount(), 0);

        // The next page is made ahead but takes no tap before it is shown.
        QQuickItem *next = view.find(QStringLiteral("page1"));
        QVERIFY(ViewFixture::findIn(next, QStringLiteral("option0")));
        QVERIFY(!quiz->page(1)->shown());
        _clock->advance(1500ms);
        QTRY_VERIFY(!first->isVisible());
        QVERIFY(next->isVisible());
        QCOMPARE(next->x(), 0.0);
        // Its mark turned red once the next question was on screen.
        QQuickItem *mark =
            ViewFixture::findIn(view.find(QStringLiteral("indicator")), QStringLiteral("mark1"));
        QCOMPARE(colorOf(mark->childItems().at(1)), QColor(0xFF, 0x47, 0x7F, 51));
    }

    // The summary counts up to the accuracy over a second once it is drawn, and not again.
    void summaryCountsUp()
    {
        const auto fixture = quizView(lessonQml);
        ViewFixture &view = *fixture;
        QVERIFY(view.window);
        AnswerResultState *quiz = quizOf(view);
        playThrough(quiz);
        QVERIFY(quiz->isCompleted());
        QCOMPARE(view.root()->property("finishes").toInt(), 1);
        QTRY_VERIFY(view.find(QStringLiteral("accuracy")));
        QQuickItem *figure = view.find(QStringLiteral("accuracy"));
        QVERIFY(!view.find(QStringLiteral("indicator"))->isVisible());
        QTest::qWait(50); // a few frames: the count has started, the clock has not moved
        QCOMPARE(figure->property("text").toString(), QStringLiteral("0"));
        _clock->advance(1s);
        QTRY_COMPARE(figure->property("text").toString(), QStringLiteral("75"));
        QCOMPARE(colorOf(figure), QColor(0x84, 0xFF, 0xA5));
        QCOMPARE(view.find(QStringLiteral("wrongCount"))->childItems().first()->property("text").toString(),
                 QStringLiteral("1"));

        view.window->resize(1280, 720); // laid out again, not counted again
        QTest::qWait(50);
        QCOMPARE(figure->property("text").toString(), QStringLiteral("75"));
    }

    // Number 3 of the summary opens the review at the third question, its chip enlarged.
    void numberOpensTheReview()
    {
        const auto fixture = quizView(lessonQml);
        ViewFixture &view = *fixture;
        QVERIFY(view.window);
        playThrough(quizOf(view));
        QTRY_VERIFY(view.find(QStringLiteral("number3")));
        QCOMPARE(view.find(QStringLiteral("number2"))->width(), 80.0); // marked: wider
        view.tap(view.find(QStringLiteral("number3")));
        QTRY_VERIFY(view.find(QStringLiteral("questionCard")));
        QVERIFY(!view.find(QStringLiteral("heading")));
        QQuickItem *chip = view.find(QStringLiteral("chip3"));
        QVERIFY(chip);
        QCOMPARE(chip->childItems().first()->width(), 80.0);
        QCOMPARE(view.find(QStringLiteral("chip1"))->childItems().first()->width(), 60.0);
        QCOMPARE(
            view.find(QStringLiteral("reviewStem"))->property("html").toString(),
            QString::fromStdString(quizFixture()[2]["content"]["content"]["caption"].get<std::string>()));
        QCOMPARE(view.find(QStringLiteral("answer"))->property("text").toString(),
                 QStringLiteral("正确答案：C"));

        // The row places its chips when it is next laid out: a tap before that would land by the
        // places they had.
        QQuickItem *second = view.find(QStringLiteral("chip2"));
        QQuickItem *strip = second->parentItem()->parentItem()->parentItem();
        QTRY_COMPARE(second->x(), strip->property("cellWidth").toReal() + strip->property("gap").toReal());
        view.tap(second);
        QCOMPARE(view.find(QStringLiteral("answer"))->property("text").toString(),
                 QStringLiteral("正确答案：A"));
        QCOMPARE(view.find(QStringLiteral("chip2"))->childItems().first()->width(), 80.0);
    }

    // Two activity items in a row: the second gets a quiz of its own, and the first one's
    // countdown is gone with it.
    void eachItemItsOwnQuiz()
    {
        const auto fixture = quizView(lessonQml);
        ViewFixture &view = *fixture;
        QVERIFY(view.window);
        QPointer<AnswerResultState> first = quizOf(view);
        first->page(0)->answer(1);
        _clock->advance(1500ms);
        QCOMPARE(first->currentIndex(), 1);

        view.root()->setProperty("item", 1);
        flushDeletes();
        QVERIFY(!first);
        AnswerResultState *second = quizOf(view);
        QVERIFY(second);
        QCOMPARE(second->count(), 4);
        QCOMPARE(second->currentIndex(), 0);
        QCOMPARE(second->correctCount(), 0);
        _clock->advance(14s);
        QCOMPARE(ToastModel::instance().entries().size(), 0);
        QCOMPARE(second->page(0)->remainingTime(), 1);
    }

    // The earlier quiz: its counter, and a summary that marks nothing and opens nothing.
    void earlierQuiz()
    {
        const auto fixture = quizView(earlierQml);
        ViewFixture &view = *fixture;
        QVERIFY(view.window);
        AnswerResultState *quiz = quizOf(view);
        QCOMPARE(view.find(QStringLiteral("quiz"))->width(), 1568.0);
        QQuickItem *counter = view.find(QStringLiteral("counter"));
        QCOMPARE(counter->childItems().at(0)->property("text").toString(), QStringLiteral("1"));
        QCOMPARE(counter->childItems().at(1)->property("text").toString(), QStringLiteral("/4"));
        playThrough(quiz);
        QVERIFY(quiz->isCompleted());
        QTRY_VERIFY(view.find(QStringLiteral("number2")));
        QCOMPARE(view.find(QStringLiteral("number2"))->width(), 50.0); // unmarked
        view.tap(view.find(QStringLiteral("number2")));
        QTest::qWait(20);
        QVERIFY(view.find(QStringLiteral("heading")));
        QVERIFY(!view.find(QStringLiteral("questionCard")));
    }

    void earlierQuizWithoutQuestions()
    {
        ViewFixture view(earlierQml);
        QVERIFY(view.window);
        view.root()->setProperty("questions", QVariantList());
        QQuickItem *counter = view.find(QStringLiteral("counter"));
        QCOMPARE(counter->childItems().at(0)->property("text").toString(), QStringLiteral("1"));
        QCOMPARE(counter->childItems().at(1)->property("text").toString(), QStringLiteral("/0"));
        _clock->advance(60s);
        QVERIFY(!quizOf(view)->isCompleted());
        QVERIFY(!view.find(QStringLiteral("heading")));
    }
};

KALVO_QUICK_TEST_MAIN(TstQuizView)
#include "tst_quiz_view.moc"
