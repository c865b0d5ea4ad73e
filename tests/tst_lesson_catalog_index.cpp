/*
 * Checks how a lesson's flat item list maps to its chapters, and how following, tapping and
 * opening change the "selected" flags. The reply from lessonReply() is read by the two readers
 * into a Catalogue, one keeping the flags in a flat list and the other inside the chapters;
 * flags() hides that difference, so the same steps run on both. The index knows only where
 * chapters start and how many items there are, and the flags live in the JSON maps it is given.
 * The last test passes the same chapters, starts and items to LessonCatalogModel and reads its
 * rows.
 */
#include "providers/lesson_catalog_index.h"
#include "providers/lesson_catalog_model.h"
#include "providers/lesson_reading.h"
#include "tests/support/test_env.h"

#include <QTest>

namespace {

// Four chapters: two items, none, one reinforcement exercise that the catalogue does not list,
// and two items, the last of them the lesson's last. Item k has the id `firstId` + k.
Json lessonReply(qint64 firstId)
{
    // The chapters hold 2, 0, 1 and 2 items, so they start at 0, 2, 2 and 3 and the total is 5.
    // The numbers in the tables below rest on this shape.
    Json reply = Json::parse(R"({"id": 7, "list": [
        {"name": "第一章", "duration": 90, "knowledges": [
            {"name": "视频一", "type": "video", "duration": 60},
            {"name": "练习一", "type": "exercise", "duration": 0, "data": []}]},
        {"name": "空章", "duration": 0, "knowledges": []},
        {"name": "第三章", "duration": 30, "knowledges": [
            {"name": "强化练习", "type": "exercise", "duration": 0, "is_exercise": true, "data": []}]},
        {"name": "第四章", "duration": 90, "knowledges": [
            {"name": "视频二", "type": "video", "duration": 60},
            {"name": "活动", "type": "activity", "duration": 0}]}]})");
    // The ids run on across chapters: from 1 they are 1 and 2, then 3, then 4 and 5. The empty
    // chapter uses none up.
    qint64 id = firstId;
    for (Json &chapter : reply["list"]) {
        for (Json &item : chapter["knowledges"])
            item["id"] = id++;
    }
    return reply;
}

// The lesson as each holder keeps it: the chapters, and the maps carrying each item's catalogue
// flags: the flat list's own, or the catalogue's copies inside the chapters.
struct Catalogue
{
    Json chapters;
    Json items; // the flat list, when the flags live there
    // Built from the chapter starts and the item count alone, so it has to be made anew if items
    // are added or removed.
    LessonCatalogIndex index;
    // Tells flags() which of the two layouts to reach into.
    bool nested = false;

    // The returned function holds a pointer to this object, so the Catalogue must neither move nor
    // end while it is in use. Take it from the final copy, not from one that is about to be
    // returned.
    LessonCatalogIndex::Flags flags()
    {
        if (!nested)
            return [this](int i) -> Json & { return items[size_t(i)]; };
        return [this](int i) -> Json & {
            // Item 3 is at place (3, 0), so its flags are in the first item of chapter 3. The
            // index must be a valid one: the place (-1, -1) would turn into a huge offset after
            // the casts.
            const auto [chapter, item] = index.placeOfItem(i);
            return chapters[size_t(chapter)]["knowledges"][size_t(item)];
        };
    }
};

Catalogue flatCatalogue(const Json &reply)
{
    lesson_reading::LessonLists lists = lesson_reading::readLesson(reply, 30);
    Catalogue c;
    c.chapters = std::move(lists.chapters);
    c.items = std::move(lists.items);
    // The count comes from c.items because lists.items was moved from on the line before.
    c.index = LessonCatalogIndex(std::move(lists.chapterFirst), int(c.items.size()));
    return c;
}

Catalogue nestedCatalogue(const Json &reply)
{
    lesson_reading::EarlierLesson lesson = lesson_reading::readEarlierLesson(reply);
    Catalogue c;
    c.chapters = std::move(lesson.catalog);
    // Only the number of items is taken from the flat list; in this layout the flags belong to the
    // copies inside the chapters.
    c.index = LessonCatalogIndex(std::move(lesson.chapterFirst), int(lesson.items.size()));
    c.nested = true;
    return c;
}

// "1" for each map whose "selected" is true, "0" for the others.
QString flagsText(const std::function<const Json &(int)> &at, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += json::member(at(i), "selected") == true ? u'1' : u'0';
    return text;
}

} // namespace

// Where chapters and items stand in a lesson's flat list, and the catalogue's selection, written
// into the maps of either holder's layout.
class TestLessonCatalogIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placesItems_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("position");
        QTest::newRow("first item") << 0 << 0 << 0;
        QTest::newRow("end of a chapter") << 1 << 0 << 1;
        // The empty chapter starts at the same place as the one after it.
        QTest::newRow("after an empty chapter") << 2 << 2 << 0;
        // Chapter 3 starts at 3, so item 4 is at position 4 - 3 = 1.
        QTest::newRow("last item") << 4 << 3 << 1;
        // 5 is the item count, the first index that is not valid.
        QTest::newRow("past the end") << 5 << -1 << -1;
        QTest::newRow("before the start") << -1 << -1 << -1;
    }
    void placesItems()
    {
        QFETCH(int, index);
        QFETCH(int, chapter);
        QFETCH(int, position);
        const Catalogue c = flatCatalogue(lessonReply(1));
        // An index outside the list gives -1 for both parts, and the two calls below must agree
        // with that.
        QCOMPARE(c.index.placeOfItem(index), std::make_pair(chapter, position));
        QCOMPARE(c.index.chapterOfItem(index), chapter);
        QCOMPARE(c.index.holdsItem(index), chapter >= 0);
        // The way back has to lead to the same index: chapter 2 starts at 2, so place (2, 0) gives
        // 2 + 0 = 2. Invalid places are left to measuresChapters().
        if (chapter >= 0)
            QCOMPARE(c.index.flatIndex(chapter, position), index);
    }

    void measuresChapters_data()
    {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("first chapter") << 0 << 0 << 2;
        // An empty chapter still has a start, 2, shared with the next one; its count of 0 tells
        // them apart.
        QTest::newRow("empty chapter") << 1 << 2 << 0;
        QTest::newRow("one-item chapter") << 2 << 2 << 1;
        // No later chapter marks its end, so the count needs the total: 5 - 3 = 2.
        QTest::newRow("last chapter") << 3 << 3 << 2;
        // An unknown chapter has no start but a count of 0, so a loop over its items simply does
        // nothing.
        QTest::newRow("no such chapter") << 4 << -1 << 0;
        QTest::newRow("negative chapter") << -1 << -1 << 0;
    }
    void measuresChapters()
    {
        QFETCH(int, chapter);
        QFETCH(int, first);
        QFETCH(int, count);
        const Catalogue c = flatCatalogue(lessonReply(1));
        QCOMPARE(c.index.chapterCount(), 4);
        QCOMPARE(c.index.itemCount(), 5);
        QCOMPARE(c.index.chapterFirstItem(chapter), first);
        QCOMPARE(c.index.chapterItemCount(chapter), count);
        // Nothing is addressed past a chapter's items, nor in an empty one.
        QCOMPARE(c.index.flatIndex(chapter, count), -1);
        // Chapter 3 starts at 3, so plain addition would give 2, an item of another chapter. The
        // check above guards the other end: position 2 of chapter 0 must not reach item 2.
        QCOMPARE(c.index.flatIndex(chapter, -1), -1);
    }

    // Taps and page moves, each run on the lesson as read (first chapter open, first item
    // highlighted), in both layouts. The flags follow positions: the ids are left as they are.
    void selects_data()
    {
        // The ids lie around and above the 32-bit limits, so one squeezed into an int on the way
        // would differ at the end. Starting from 2147483647, already the second item needs more
        // than 31 bits.
        QTest::addColumn<qint64>("id");
        // Steps are "kind:index" words parted by spaces. The two columns after it hold one digit
        // per item and per chapter, 1 for selected.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("chapters");
        QTest::newRow("as read") << qint64(2147483647) << ""
                                 << "10000"
                                 << "1000";
        // Following moves the highlight and also opens the item's chapter, closing the others.
        QTest::newRow("follow the last item") << qint64(2147483648) << "follow:4"
                                              << "00001"
                                              << "0001";
        // A position outside the list clears both kinds of flag, whereas a tap on no item changes
        // nothing.
        QTest::newRow("follow past the end") << qint64(4294967297) << "follow:5"
                                             << "00000"
                                             << "0000";
        // Chapters 1 and 2 both start at 2, but the one that opens must be the one that holds the
        // item.
        QTest::newRow("follow past an empty chapter") << qint64(1099511627783) << "follow:2"
                                                      << "00100"
                                                      << "0010";
        // A tap moves only the highlight: item 3 belongs to chapter 3, yet chapter 0 stays the
        // open one.
        QTest::newRow("tap another item") << qint64(9007199254740991) - 5 << "item:3"
                                          << "00010"
                                          << "1000";
        // Tapping is a toggle, so the highlighted item loses its mark and none is left; the next
        // row taps again and gets it back.
        QTest::newRow("tap the highlighted item") << qint64(2147483648) << "item:0"
                                                  << "00000"
                                                  << "1000";
        QTest::newRow("tap it again") << qint64(4294967297) << "item:0 item:0"
                                      << "10000"
                                      << "1000";
        QTest::newRow("tap no item") << qint64(1099511627783) << "item:5 item:-1"
                                     << "10000"
                                     << "1000";
        // A chapter without items can be opened too, and that closes the one open before.
        QTest::newRow("open the empty chapter") << qint64(2147483647) << "chapter:1"
                                                << "10000"
                                                << "0100";
        QTest::newRow("close the open chapter") << qint64(2147483648) << "chapter:0"
                                                << "10000"
                                                << "0000";
        QTest::newRow("tap no chapter") << qint64(4294967297) << "chapter:4 chapter:-1"
                                        << "10000"
                                        << "1000";
        // Closing the chapter leaves its highlighted item marked.
        QTest::newRow("follow, then tap the chapter") << qint64(1099511627783) << "follow:4 chapter:3"
                                                      << "00001"
                                                      << "0000";
    }
    void selects()
    {
        QFETCH(qint64, id);
        QFETCH(QString, steps);
        QFETCH(QString, items);
        QFETCH(QString, chapters);
        const Json reply = lessonReply(id);
        // Each layout is copied into the loop variable and starts from the lesson as read, so no
        // step carries over from one to the other.
        for (Catalogue c : {flatCatalogue(reply), nestedCatalogue(reply)}) {
            const QByteArray layout = c.nested ? "nested" : "flat";
            // Taken from the loop's own copy, which stays in place until all steps and checks are
            // done.
            const LessonCatalogIndex::Flags flags = c.flags();
            // Skipping empty parts makes the empty text of the first row mean no steps at all.
            for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
                const QString kind = step.section(u':', 0, 0);
                const int at = step.section(u':', 1).toInt();
                // The limits are the 4 chapters and 5 items of the reply. The toggles must return
                // whether they found their target; follow() is judged by the flags alone.
                const bool valid = at >= 0 && at < (kind == u"chapter" ? 4 : 5);
                if (kind == u"follow")
                    c.index.follow(c.chapters, flags, at);
                else if (kind == u"item")
                    QCOMPARE(c.index.toggleItem(flags, at), valid);
                else
                    QCOMPARE(LessonCatalogIndex::toggleChapter(c.chapters, at), valid);
            }
            // The message names the layout, since the row's name is the same for both.
            QVERIFY2(flagsText(flags, 5) == items, layout + ": " + flagsText(flags, 5).toUtf8());
            QVERIFY2(flagsText([&](int i) -> const Json & { return c.chapters[size_t(i)]; }, 4) == chapters,
                     layout);
            // Selecting writes into the same maps that hold the ids, so these are read back to
            // show that nothing else was changed.
            for (int i = 0; i < 5; ++i)
                QCOMPARE(flags(i)["id"].get<qint64>(), id + i);
        }
    }

    void listsItems_data()
    {
        // The mark is JSON text, and an empty one leaves the key out altogether.
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("listed");
        QTest::newRow("no mark") << "" << true;
        QTest::newRow("false") << "false" << true;
        // A null mark counts like a missing one.
        QTest::newRow("null") << "null" << true;
        QTest::newRow("true") << "true" << false;
        // Any mark that is not false keeps the item out.
        QTest::newRow("a number") << "1" << false;
        // The quotes make this a string, not the boolean false, so the item is kept out.
        QTest::newRow("a text") << "\"false\"" << false;
    }
    void listsItems()
    {
        QFETCH(QString, mark);
        QFETCH(bool, listed);
        Json item = Json{{"id", qint64(9007199254740991)}, {"name", "练习"}};
        if (!mark.isEmpty())
            item["is_exercise"] = Json::parse(mark.toStdString());
        QCOMPARE(LessonCatalogIndex::isListed(item), listed);
    }

    // The catalogue's rows: every chapter's items under it; an open chapter shows its items
    // except the exercise that is not listed.
    void catalogueRowsFollowTheIndex()
    {
        Catalogue c = flatCatalogue(lessonReply(qint64(4294967297)));
        // Chapter 0 is open as read; opening this one closes it.
        LessonCatalogIndex::toggleChapter(c.chapters, 2); // the exercise's chapter, alone open
        LessonCatalogModel model;
        model.refresh(c.chapters, c.index.chapterFirst(), c.items);
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            // The row's kind has to be known first, because it decides which role holds the row's
            // index.
            const bool chapter =
                model.data(at, LessonCatalogModel::KindRole).toInt() == LessonCatalogModel::ChapterRow;
            const int index = model
                                  .data(at, chapter ? LessonCatalogModel::ChapterIndexRole
                                                    : LessonCatalogModel::ItemIndexRole)
                                  .toInt();
            const bool shown = model.data(at, LessonCatalogModel::ShownRole).toBool();
            // A row becomes "c" or "i" with its index, and "-" is added when it is not shown.
            rows << QLatin1String(chapter ? "c" : "i") + QString::number(index) +
                        QLatin1String(shown ? "" : "-");
        }
        // Hidden items keep their rows, so row numbers do not change when chapters open. i2 is
        // hidden although its chapter is open, because it is the marked exercise; the other items
        // are hidden because their chapters are closed.
        QCOMPARE(rows.join(u' '), QStringLiteral("c0 i0- i1- c1 c2 i2- c3 i3- i4-"));

        LessonCatalogIndex::toggleChapter(c.chapters, 3);
        // The flags were changed in the JSON outside the model, so it has to be given the lists
        // again.
        model.refresh(c.chapters, c.index.chapterFirst(), c.items);
        // Counting along the text above, row 6 is c3 and rows 7 and 8 are i3 and i4.
        QCOMPARE(model.data(model.index(7), LessonCatalogModel::ShownRole).toBool(), true);
        QCOMPARE(model.data(model.index(8), LessonCatalogModel::ItemIndexRole).toInt(), 4);
        QCOMPARE(model.data(model.index(8), LessonCatalogModel::ShownRole).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestLessonCatalogIndex)
#include "tst_lesson_catalog_index.moc"
