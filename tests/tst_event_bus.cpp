/*
 * Checks how the shared event bus delivers, replays, bounds and prints events. A test registers
 * listeners by event type, each tied to a context object, fires events, and then runs the event
 * loop so that queued deliveries arrive. The bus instance is one for all tests, so its history
 * carries over from test to test and checks must not assume a fresh bus.
 */
#include "utils/event_bus.h"

#include <QTest>

class TestEventBus : public QObject
{
    Q_OBJECT
    EventBus &bus = EventBus::instance();

private Q_SLOTS:
    void deliveryIsLaterAndInOrder()
    {
        QObject listener;
        QStringList heard;
        bus.on<NamedEvent>(&listener, [&](const NamedEvent &e) { heard.append(e.name); });
        bus.fireNamed("playOrPause");
        bus.fire(std::make_shared<NamedEvent>("second"));
        QVERIFY(heard.isEmpty()); // nothing before fire() has returned to the event loop
        QTRY_COMPARE(heard, (QStringList{"playOrPause", "second"}));
    }

    void latestEventIsAlwaysTheEmptyOne()
    {
        bus.fireNamed("playOrPause");
        QVERIFY(dynamic_cast<const EmptyEvent *>(bus.last().get()));
        // Drains this event first, so the counts below come only from what the late listeners are
        // given.
        QCoreApplication::processEvents();

        // A late listener of named events hears nothing of the past; one of every event
        // receives the replayed empty event.
        QObject late;
        int named = 0, any = 0;
        bus.on<NamedEvent>(&late, [&](const NamedEvent &) { ++named; });
        bus.on<AppEvent>(&late, [&](const AppEvent &) { ++any; });
        QTRY_COMPARE(any, 1);
        QCOMPARE(named, 0);
    }

    void everyListenerHearsEachFireOnce()
    {
        QObject a, b;
        int heardA = 0, heardB = 0;
        bus.on<NamedEvent>(&a, [&](const NamedEvent &) { ++heardA; });
        bus.on<NamedEvent>(&b, [&](const NamedEvent &) { ++heardB; });
        bus.fireNamed("playOrPause");
        QTRY_COMPARE(heardA, 1);
        QTRY_COMPARE(heardB, 1);
        // The polling above stops at the first match, so a repeated delivery would show only after
        // more waiting.
        QTest::qWait(20);
        QCOMPARE(heardA, 1);
    }

    void listenerGoesWithItsContext()
    {
        int heard = 0;
        {
            QObject view;
            bus.on<NamedEvent>(&view, [&](const NamedEvent &) { ++heard; });
        }
        bus.fireNamed("playOrPause");
        QTest::qWait(20);
        QCOMPARE(heard, 0);
    }

    void historyKeepsAHundred()
    {
        for (int i = 0; i < 150; ++i)
            bus.fireNamed("playOrPause");
        // Of 150 fired events only 100 remain, whatever the tests before left behind.
        QCOMPARE(bus.historySize(), 100);
        QCoreApplication::processEvents();
    }

    void textForms()
    {
        NamedEvent e("playOrPause", Json{{"k", 1}});
        e.timestamp = QDateTime(QDate(2026, 1, 2), QTime(9, 5, 7));
        // Hours, minutes and seconds print unpadded, so 09:05:07 reads 9:5:7.
        QCOMPARE(e.toString(), QStringLiteral("Event playOrPause (timestamp: 9:5:7, k: 1)"));
        EmptyEvent empty;
        QVERIFY(empty.toString().startsWith(QStringLiteral("EmptyEvent(timestamp: ")));
    }
};

QTEST_MAIN(TestEventBus)
#include "tst_event_bus.moc"
