/*
 * Checks the static helpers of LessonCard that turn a lesson's JSON values into what the card
 * shows. Scores and wrong-question counts become a Stat, whose kind decides whether text, colour
 * and unit matter; the other helpers give widths, colours, choices and labels directly. The values
 * are written as JSON text and parsed in the test, so a number, a quoted number and null stay
 * distinct. No card is created and no state passes from one test to the next.
 */
#include "pages/lesson_card.h"

#include <QTest>

// What a lesson card makes of a lesson's values: score bands and texts, the wrong-question
// count, knowledge-point colours and column widths, and the order of the print choices.
class TestLessonCard : public QObject
{
    Q_OBJECT

    static QString kindName(LessonCard::Stat::Kind kind)
    {
        switch (kind) {
        case LessonCard::Stat::Number:
            return "number";
        case LessonCard::Stat::Dash:
            return "dash";
        case LessonCard::Stat::LabelOnly:
            return "label";
        }
        // Reached only for a value outside the three enumerators; the empty name matches no row,
        // so the test fails.
        return {};
    }

private Q_SLOTS:
    void scores_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");

        // A zero score shows as a dash. Its colour column stays empty because scores() compares
        // colours for numbers only.
        QTest::newRow("0") << QByteArray("0") << "dash"
                           << " -- " << QString();
        // 60 still has the lowest band's colour; the next row shows that 61 has left it.
        QTest::newRow("60") << QByteArray("60") << "number"
                            << "60"
                            << "#FF3262";
        QTest::newRow("61") << QByteArray("61") << "number"
                            << "61"
                            << "#FFEE52";
        QTest::newRow("89") << QByteArray("89") << "number"
                            << "89"
                            << "#FFEE52";
        QTest::newRow("90") << QByteArray("90") << "number"
                            << "90"
                            << "#75FF52";
        QTest::newRow("100") << QByteArray("100") << "number"
                             << "100"
                             << "#75FF52";
        // 89.5 is not rounded: it keeps its decimal in the text and stays in the band below 90.
        QTest::newRow("a fraction") << QByteArray("89.5") << "number"
                                    << "89.5"
                                    << "#FFEE52";
        // Only zero itself gives the dash; a fraction that would truncate to 0 is still a number.
        QTest::newRow("just above 0") << QByteArray("0.5") << "number"
                                      << "0.5"
                                      << "#FF3262";
        // JSON reads 0.0 as a floating-point number, which must give the same dash as the integer
        // 0.
        QTest::newRow("0 as a decimal") << QByteArray("0.0") << "dash"
                                        << " -- " << QString();
        QTest::newRow("negative") << QByteArray("-1") << "label" << QString() << QString();
        // A score in quotes is a JSON string and is not converted, so only the label remains, as
        // with null and negative values.
        QTest::newRow("text") << QByteArray(R"("85")") << "label" << QString() << QString();
        QTest::newRow("null") << QByteArray("null") << "label" << QString() << QString();
    }

    void scores()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, color);
        for (const char *field : {"score", "exercise_score"}) {
            const LessonCard::Stat stat = LessonCard::scoreStat(Json::parse(value.toStdString()));
            QVERIFY2(kindName(stat.kind) == kind, field);
            QCOMPARE(stat.text, text);
            // Colour and unit are checked just for numbers, so the empty colours in the other rows
            // are not compared with anything.
            if (stat.kind == LessonCard::Stat::Number) {
                QCOMPARE(stat.color, color);
                QCOMPARE(stat.unit, QStringLiteral("分"));
            }
        }
    }

    void wrongQuestions_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");

        QTest::newRow("3") << QByteArray("3") << "number"
                           << "3";
        QTest::newRow("0") << QByteArray("0") << "dash"
                           << " -- ";
        QTest::newRow("negative") << QByteArray("-2") << "label" << QString();
        QTest::newRow("text") << QByteArray(R"("3")") << "label" << QString();
    }

    void wrongQuestions()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const LessonCard::Stat stat = LessonCard::wrongStat(Json::parse(value.toStdString()));
        QCOMPARE(kindName(stat.kind), kind);
        QCOMPARE(stat.text, text);
        // There are no bands here: a count above zero has the same colour and unit whatever its
        // size.
        if (stat.kind == LessonCard::Stat::Number) {
            QCOMPARE(stat.color, QStringLiteral("#FF3262"));
            QCOMPARE(stat.unit, QStringLiteral("道"));
        }
    }

    void knowledgeWidths_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("column");
        QTest::addColumn<qreal>("bar");
        // The columns share 490 evenly and a bar is 5 narrower than its column: 490 / 1 = 490 and
        // 490 - 5 = 485.
        QTest::newRow("1") << 1 << 490.0 << 485.0;
        QTest::newRow("2") << 2 << 245.0 << 240.0;
        // 490 / 4 = 122.5, so the division must keep its fraction; whole numbers would give 122.
        QTest::newRow("4") << 4 << 122.5 << 117.5;
        QTest::newRow("5") << 5 << 98.0 << 93.0;
        QTest::newRow("7") << 7 << 70.0 << 65.0;
    }

    void knowledgeWidths()
    {
        QFETCH(int, count);
        QFETCH(qreal, column);
        QFETCH(qreal, bar);
        QCOMPARE(LessonCard::knowledgeColumnWidth(count), column);
        QCOMPARE(LessonCard::knowledgeBarWidth(count), bar);
    }

    void knowledgeColours_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("color");
        // Qt reads eight digits as #AARRGGBB, so this is black at about a fifth of full opacity.
        QTest::newRow("not started") << QByteArray("0") << "#33000000";
        QTest::newRow("low") << QByteArray("1") << "#FF3262";
        QTest::newRow("middle") << QByteArray("2") << "#FFEE52";
        QTest::newRow("high") << QByteArray("3") << "#75FF52";
        // Unknown numbers and null get the same colour as status 3, so that colour is the fallback
        // and not proof of a 3.
        QTest::newRow("any other number") << QByteArray("7") << "#75FF52";
        QTest::newRow("none") << QByteArray("null") << "#75FF52";
    }

    void knowledgeColours()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, color);
        QCOMPARE(LessonCard::knowledgeColor(Json::parse(status.toStdString())), color);
    }

    void printChoicesInPanelOrder()
    {
        // The order is part of the result: "standard" stands between the other two when present,
        // and leaving it out does not move them.
        QCOMPARE(LessonCard::choices(true), (QStringList{"textbook", "standard", "exam"}));
        QCOMPARE(LessonCard::choices(false), (QStringList{"textbook", "exam"}));
        QCOMPARE(LessonCard::materialLabel("textbook"), QStringLiteral("教材"));
        QCOMPARE(LessonCard::materialLabel("standard"), QStringLiteral("强化练习"));
        QCOMPARE(LessonCard::materialLabel("exam"), QStringLiteral("课后小测"));
    }
};

// No application object is created, so a test added here must not need an event loop or a window.
QTEST_APPLESS_MAIN(TestLessonCard)
#include "tst_lesson_card.moc"
