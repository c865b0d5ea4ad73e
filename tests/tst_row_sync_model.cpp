/*
 * Checks how a list model goes from one JSON array to the next by inserting, removing and changing
 * rows, with no reset. Each data row holds the array before, the array after and the row ranges
 * the model has to announce. The test loads the first array, attaches its signal spies, loads the
 * second and compares both ranges and contents. The spies have to come after the first load, or
 * its own insertions would be counted.
 */
#include "tests/support/test_env.h"
#include "utils/row_sync_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Minimal concrete model: data() gives the same answer for every role, and take() hands any JSON
// value, list or not, to syncRows().
class Rows : public RowSyncModel
{
public:
    QVariant data(const QModelIndex &index, int) const override { return json::shown(rowAt(index.row())); }
    void take(const Json &rows) { syncRows(rows); }
};

// "first-last" for each signal of the spy, joined by spaces.
QString ranges(const QSignalSpy &spy, int firstArgument)
{
    QStringList list;
    for (const QList<QVariant> &signal : spy) {
        // rowsInserted and rowsRemoved carry parent, first and last, so their range starts at
        // argument 1 as plain ints. dataChanged carries two model indexes from argument 0. The
        // argument's type decides how the row number is read.
        const QVariant a = signal.at(firstArgument), b = signal.at(firstArgument + 1);
        const int first = a.canConvert<QModelIndex>() ? a.toModelIndex().row() : a.toInt();
        const int last = b.canConvert<QModelIndex>() ? b.toModelIndex().row() : b.toInt();
        list.append(QStringLiteral("%1-%2").arg(first).arg(last));
    }
    // A spy without signals gives an empty string, which is what the data rows use for "nothing
    // announced".
    return list.join(u' ');
}

} // namespace

class TestRowSyncModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshesInPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("changed");
        QTest::newRow("same rows") << "[1,2,3]"
                                   << "[1,2,3]"
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("one row changed") << "[1,2,3]"
                                         << "[1,9,3]"
                                         << ""
                                         << ""
                                         << "1-1";
        // Rows 0, 1 and 3 differ. The neighbours 0 and 1 share one signal, while the equal row 2
        // splits off 3-3.
        QTest::newRow("runs of changes") << "[1,2,3,4,5]"
                                         << "[0,0,3,0,5]"
                                         << ""
                                         << ""
                                         << "0-1 3-3";
        QTest::newRow("rows added") << "[1,2]"
                                    << "[1,2,3,4]"
                                    << "2-3"
                                    << ""
                                    << "";
        // Four rows become two, so the tail 2-3 goes. Row 1 turning from 2 into 7 counts as a
        // change, not as a removal and an insertion.
        QTest::newRow("rows taken away") << "[1,2,3,4]"
                                         << "[1,7]"
                                         << ""
                                         << "2-3"
                                         << "1-1";
        QTest::newRow("emptied") << "[1,2]"
                                 << "[]"
                                 << ""
                                 << "0-1"
                                 << "";
        // An object in place of an array counts as no rows at all.
        QTest::newRow("not a list") << "[1,2]"
                                    << "{\"a\":1}"
                                    << ""
                                    << "0-1"
                                    << "";
        QTest::newRow("deep change") << "[{\"a\":[1,2]}]"
                                     << "[{\"a\":[1,3]}]"
                                     << ""
                                     << ""
                                     << "0-0";
    }

    void refreshesInPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, inserted);
        QFETCH(QString, removed);
        QFETCH(QString, changed);
        Rows model;
        model.take(Json::parse(before.toStdString()));
        QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removedSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);

        const Json rows = Json::parse(after.toStdString());
        model.take(rows);

        QCOMPARE(ranges(insertedSpy, 1), inserted);
        QCOMPARE(ranges(removedSpy, 1), removed);
        QCOMPARE(ranges(changedSpy, 0), changed);
        // The contents check below would pass after a reset too, so its absence needs a check of
        // its own.
        QCOMPARE(resetSpy.count(), 0);
        JCOMPARE(model.rows(), rows.is_array() ? rows : Json::array());
    }

    void readsOutsideTheRowsAsNull()
    {
        Rows model;
        model.take(Json::parse("[1]"));
        QVERIFY(model.rowAt(-1).is_null());
        QVERIFY(model.rowAt(1).is_null());
        JCOMPARE(model.rowAt(0), Json(1));
    }
};

QTEST_GUILESS_MAIN(TestRowSyncModel)
#include "tst_row_sync_model.moc"
