/*
 * Shows the course list in a real window and checks it by finding items by objectName, clicking at
 * their scene position and reading their properties. init() sets up the fake answers and a
 * RouteHost for each test, and openList() pushes the home page and then the list and sees the
 * delayed load through. The handlers read listData and homeData when a request arrives, so a test
 * alters a reply by editing those members beforehand. item() and inCard() search the page on top
 * of the navigator, so the same call looks at a different page after a push or pop.
 */
#include "components/toast.h"
#include "routes/navigator.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/world.h"
#include "utils/agent.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace std::chrono_literals;

// The course list as drawn at 1920 x 1080: its three bodies, header, filter panel and lesson
// cards, driven by clicks.
class TestListView : public QObject
{
    Q_OBJECT

    World world;
    std::unique_ptr<QQuickView> view;
    Json listData;
    Json homeData;
    Navigator &nav = Navigator::instance();

    static Json fixture()
    {
        // The lessons take different branches: 31 has two of four points done and a practice, 32
        // has all points done and no practice, and 33 has status 0, a tip, no points and markup in
        // its name. The empty "grades" list should draw no filter row, and class type 3, with
        // "cnt" 0, is the choice that is not open yet.
        return Json::parse(R"({
            "lessons": [
                {"id": 31, "no": "第1讲", "name": "有理数", "day": "9月3日", "status": 1, "is_exercise": true,
                 "knowledges": [{"name": "概念", "status": 0}, {"name": "运算", "status": 1},
                                {"name": "例题", "status": 2}, {"name": "应用", "status": 3}],
                 "knowledges_done": 2, "score": 60, "exercise_score": 89, "error_question": 3},
                {"id": 32, "no": "第2讲", "name": "整式的加减", "day": "9月6日", "status": 1, "is_exercise": false,
                 "knowledges": [{"name": "概念", "status": 3}, {"name": "运算", "status": 3}],
                 "knowledges_done": 2, "score": 90, "exercise_score": 0, "error_question": 0},
                {"id": 33, "no": "第3讲", "name": "<b>一元一次方程</b>", "day": "9月9日", "status": 0,
                 "tip": "本讲将于下周一开放", "knowledges": [], "knowledges_done": 0}
            ],
            "versions": [{"id": 101, "name": "人教版", "cnt": 8}, {"id": 102, "name": "北师大版", "cnt": 8}],
            "grades": [],
            "terms": [{"id": 1, "name": "上学期", "cnt": 8}, {"id": 2, "name": "下学期", "cnt": 8}],
            "types": [{"id": 1, "name": "同步班", "cnt": 8}, {"id": 3, "name": "冲刺班", "cnt": 0}],
            "version_id": 101, "grade_id": 0, "term_id": 1, "type_id": 1,
            "textbook": "人教版数学七年级上册", "textbook_id": 7, "subject": "初中数学", "id": 31
        })");
    }

    static QQuickItem *find(QQuickItem *root, const QString &name)
    {
        // Accepting null lets lookups be nested: a missing outer item makes the inner search
        // return null instead of crashing. The search goes depth first through visual children,
        // includes the root itself and stops at the first match.
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        const auto children = root->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *page() const
    {
        // Null when no route is on top or its view is not an item; find() passes that on, so
        // item() gives null as well.
        return nav.top() ? qobject_cast<QQuickItem *>(nav.top()->view.data()) : nullptr;
    }
    QQuickItem *item(const QString &name) const { return find(page(), name); }
    QQuickItem *inCard(int row, const QString &name) const
    {
        // Names such as "printButton" repeat from card to card, so the search has to start at the
        // row's own card.
        return find(item(QStringLiteral("lessonCard_%1").arg(row)), name);
    }

    bool click(QQuickItem *target, QPointF at = QPointF(-1, -1))
    {
        // isVisible() also takes hidden parents into account. True means just that the click was
        // sent: an item lying over that point would receive it instead of the target.
        if (!target || !target->isVisible())
            return false;
        // A negative x selects the centre, whatever y is. A given point is in the target's own
        // coordinates and is mapped to the scene below.
        const QPointF local = at.x() < 0 ? QPointF(target->width() / 2, target->height() / 2) : at;
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, target->mapToScene(local).toPoint());
        return true;
    }
    int listRequests() const { return int(world.service().requestsFor("lessonList").size()); }
    QStringList toasts() const
    {
        QStringList list;
        for (const auto &e : ToastModel::instance().entries())
            list.append(e.msg);
        return list;
    }
    static QString colorOf(QQuickItem *text)
    {
        // HexArgb puts alpha first, so an opaque colour reads "#ff" followed by its six digits.
        return text->property("color").value<QColor>().name(QColor::HexArgb);
    }

    // Opens the course list over the home page and waits until its first load is drawn.
    bool openList(int sectionId = 20, bool isShowInfo = true)
    {
        // The home page goes underneath so that leaving the list has somewhere to return to.
        if (!nav.pushNamed("index"))
            return false;
        Json args = Json::object();
        args["sectionId"] = sectionId;
        args["subjectId"] = 2;
        args["isShowInfo"] = isShowInfo;
        args["subject"] = "初中数学";
        // The spinner is checked before the clock moves, since the request waits 500 ms on that
        // clock and the page is certain to be loading until then.
        if (!nav.pushNamed("list", args) || !item("spinner") || !item("spinner")->isVisible())
            return false;
        world.clock().advance(500ms);
        // Waiting for lessonCard_0 as well means the cards exist, not just the body around them.
        // Data without lessons would therefore time out here.
        return QTest::qWaitFor(
            [&] { return item("content") && item("content")->isVisible() && item("lessonCard_0"); }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        world.reset();
        // Tests edit this data, so it is built afresh before each of them.
        listData = fixture();
        world.service().onFunc("lessonList", [this](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("lessonList", listData, std::nullopt));
        });
        world.answer("PrintApply", Json::object());
        // The home page under the list and the page reports are answered too: a held reply
        // would keep one of the client's few connections to the service.
        homeData = Json::object();
        world.service().onFunc("index", [this](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("index", homeData, std::nullopt));
        });
        world.answer("tick", Json::object());

        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath("qrc:/qt/qml");
        view->resize(1920, 1080);
        QQmlComponent host(view->engine());
        // A transition duration of 0 keeps page changes from animating, and the scale is set to
        // the same 1920 x 1080 as the view, so the tests can compare sizes with fixed numbers.
        host.setData("import QtQuick\nimport Kalvo\nimport Kalvo.Core\n"
                     "RouteHost { width: 1920; height: 1080; transitionDuration: 0\n"
                     "  Component.onCompleted: ScreenScale.setScreenSize(1920, 1080) }",
                     QUrl());
        QQuickItem *root = qobject_cast<QQuickItem *>(host.create());
        QVERIFY2(root, qPrintable(host.errorString()));
        // The visual parent makes the item appear in the window; the QObject parent makes the view
        // own it. Without the second, nothing would delete the created item, as `host` itself ends
        // with this function.
        root->setParentItem(view->contentItem());
        root->setParent(view.get());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void cleanup()
    {
        // The pages go before the world is torn down, so no item is left using the service or
        // clock during that step.
        view.reset();
        world.tearDown();
    }

    void headerButtons_data()
    {
        QTest::addColumn<int>("sectionId");
        QTest::addColumn<bool>("isShowInfo");
        QTest::addColumn<bool>("shown");
        QTest::newRow("junior high mathematics") << 20 << true << true;
        QTest::newRow("junior high English") << 20 << false << false;
        QTest::newRow("senior high") << 30 << false << false;
    }

    void headerButtons()
    {
        QFETCH(int, sectionId);
        QFETCH(bool, isShowInfo);
        QFETCH(bool, shown);
        QVERIFY(openList(sectionId, isShowInfo));
        QCOMPARE(item("headerButtons")->isVisible(), shown);
        // The title comes from the reply's "textbook", not from the "subject" argument the page
        // was opened with.
        QCOMPARE(item("title")->property("text").toString(), QStringLiteral("人教版数学七年级上册"));
        QVERIFY(!item("spinner")->isVisible());
    }

    void extremeTextsAreElidedAtTheirBox_data()
    {
        QTest::addColumn<QString>("page"); // "list" or "home"
        QTest::addColumn<QString>("text"); // names from the page down, '/' between them
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("leftOfBox"); // the text ends before the box starts
        const auto row = [](const char *what, const char *page, const char *text, const char *box,
                            bool leftOf) {
            QTest::newRow(what) << QString(page) << QString(text) << QString(box) << leftOf;
        };
        row("course list title", "list", "title", "headerButtons", true);
        row("lesson day", "list", "day", "lessonCard_0", false);
        row("filter chip", "list", "chip_versions_0/chipText", "filterRow_versions", false);
        row("course time", "home", "courseTime", "courseList", false);
        row("item status", "home", "item_0/status", "courseList", false);
        row("item status under its description", "home", "item_1/twoLineStatus", "courseList", false);
    }

    void extremeTextsAreElidedAtTheirBox()
    {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(bool, leftOfBox);
        // All the long texts are set for every row of the table; its columns just choose which one
        // is measured. They must be in place before openList(), since the handlers read these
        // members when the requests come in.
        const std::string longText = QStringLiteral("长").repeated(100).toStdString();
        listData["textbook"] = longText;
        listData["lessons"][0]["day"] = longText;
        listData["versions"][0]["name"] = longText;
        Json item =
            Json{{"name", "第5讲"}, {"desc", ""}, {"type", "lesson"}, {"data_id", 501}, {"status", longText}};
        // item_0 has an empty description and item_1 a filled one. The status is found under
        // another name in the second, so both places that draw it are tested.
        Json described = item;
        described["desc"] = "行程问题";
        homeData = Json::object();
        homeData["name"] = "林小禾";
        homeData["stat"] = Json::array({Json{{"course_id", 2},
                                             {"course", "初中数学"},
                                             {"time", longText},
                                             {"items", Json::array({item, described})}}});
        QVERIFY(openList());

        // The local `page` hides the method, hence `this->page()`. The home page is not on top
        // here, so it is reached through the first route, whose view stays alive under the list.
        QQuickItem *root = page == u"list"
                               ? this->page()
                               : qobject_cast<QQuickItem *>(nav.entry(nav.routes().first().id)->view.data());
        const auto findPath = [&] {
            QQuickItem *at = root;
            // Each name is searched inside the item found for the one before, so
            // "item_1/twoLineStatus" cannot match a status in item_0.
            for (const QString &name : text.split(u'/'))
                at = find(at, name);
            return at;
        };
        // openList() waits for the list alone. The home page's items depend on a reply of its own,
        // which may come later.
        QTRY_VERIFY(findPath());
        QQuickItem *shown = findPath();
        QVERIFY(shown && find(root, box));
        QTRY_VERIFY(shown->property("truncated").toBool());
        // Text and box can have different parents, so both are mapped to the scene before their
        // edges are compared. Only left and right edges matter here.
        const QRectF at = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        QQuickItem *boxItem = find(root, box);
        const QRectF inside = boxItem->mapRectToScene(QRectF(0, 0, boxItem->width(), boxItem->height()));
        // The title stands beside its box, so it has to end before the buttons begin. The other
        // texts lie inside theirs and are held to both edges.
        if (leftOfBox)
            QVERIFY2(at.right() <= inside.left(),
                     qPrintable(QStringLiteral("%1 ends at %2").arg(text).arg(at.right())));
        else
            QVERIFY2(at.left() >= inside.left() && at.right() <= inside.right(),
                     qPrintable(QStringLiteral("%1 spans %2..%3 outside %4..%5")
                                    .arg(text)
                                    .arg(at.left())
                                    .arg(at.right())
                                    .arg(inside.left())
                                    .arg(inside.right())));
    }

    void filterPanelFoldsOutAndSurvivesAReload()
    {
        QVERIFY(openList());
        QCOMPARE(item("filterPanel")->height(), 0.0);
        QVERIFY(click(item("titleControl")));
        // Open all the way: the lower rows are clipped while the panel unfolds, and a tap there
        // would land on the list under it.
        QTRY_COMPARE(page()->property("filterProgress").toReal(), 1.0);
        QVERIFY(item("filterPanel")->height() > 100);
        QVERIFY(item("filterRow_versions"));
        QVERIFY(!item("filterRow_grades")); // its list is empty
        QVERIFY(item("chip_versions_0")->property("selected").toBool());

        // A chip reloads the list: the spinner, then the panel still open with the reply's choice.
        listData["version_id"] = 102;
        const int before = listRequests();
        QVERIFY(click(item("chip_versions_1")));
        QTRY_COMPARE(listRequests(), before + 1);
        // The handler ignores the parameters, so request and reply are checked apart: this is the
        // id the chip sent, while the chip drawn as selected below follows the version_id set in
        // listData.
        JCOMPARE(world.service().requestsFor("lessonList").last().param()["version_id"], Json(102));
        QTRY_VERIFY(item("content")->isVisible());
        // Chips are looked up by name again after the reload, because items from before it may
        // have been replaced.
        QTRY_VERIFY(item("chip_versions_1") && item("chip_versions_1")->property("selected").toBool());
        QVERIFY(!item("chip_versions_0")->property("selected").toBool());
        QVERIFY(item("filterPanel")->height() > 100);

        // A choice not open yet only says so.
        QVERIFY(click(item("chip_types_1")));
        // This is the class type with "cnt" 0. It gives a message and sends nothing, so the
        // request count below stays where the version chip left it.
        QCOMPARE(toasts(), QStringList{"该班型暂未开放"});
        QCOMPARE(listRequests(), before + 1);

        QVERIFY(click(item("titleControl")));
        QTRY_COMPARE(item("filterPanel")->height(), 0.0);
    }

    void cardShowsItsLesson()
    {
        QVERIFY(openList());
        QQuickItem *card = item("lessonCard_0");
        // 1920 - 60 - 80 - 60 leaves 1720, a third of which is 573.33. The height keeps the ratio
        // 156 to 573, which gives about 156.09.
        QCOMPARE(card->width(), (1920.0 - 60 - 80 - 60) / 3);
        QCOMPARE(card->height(), card->width() * 156 / 573);

        // Four knowledge points: columns of 122.5 units, bars of 117.5.
        QQuickItem *row = inCard(0, "knowledgeRow");
        QList<QQuickItem *> columns;
        // A row can hold other child items, such as a Repeater, so the columns are picked by name
        // before they are counted.
        for (QQuickItem *child : row->childItems()) {
            if (child->objectName() == QLatin1String("knowledge"))
                columns.append(child);
        }
        QCOMPARE(columns.size(), 4);
        for (QQuickItem *column : columns) {
            QCOMPARE(column->width(), 122.5);
            QCOMPARE(find(column, "bar")->width(), 117.5);
        }
        // The first point has status 0, drawn as black at alpha 0x33, which is 51 of 255 or 20
        // percent.
        QCOMPARE(find(columns[0], "bar")->property("color").value<QColor>(), QColor(0, 0, 0, 0x33));

        QQuickItem *quiz = find(inCard(0, "quizStat"), "value");
        QCOMPARE(quiz->property("text").toString(), QStringLiteral("60"));
        // The three scores fall into three colours: 60 here, 89 for the practice and 90 for the
        // second card's quiz. 89 and 90 differ, so the top band begins at 90 if scores are whole
        // numbers.
        QCOMPARE(colorOf(quiz), QStringLiteral("#ffff3262"));
        QCOMPARE(colorOf(find(inCard(0, "practiceStat"), "value")), QStringLiteral("#ffffee52"));
        QCOMPARE(find(inCard(0, "wrongStat"), "value")->property("text").toString(), QStringLiteral("3"));
        QCOMPARE(colorOf(find(inCard(1, "quizStat"), "value")), QStringLiteral("#ff75ff52"));
        // This lesson has is_exercise false and an exercise_score of 0. Dashes with a space on
        // both sides appear instead of a 0 that would look like a result.
        QCOMPARE(find(inCard(1, "practiceStat"), "value")->property("text").toString(),
                 QStringLiteral(" -- "));

        // The badge takes the place of the progress once the done count equals the number of
        // points: 2 of 4 keeps the progress, 2 of 2 shows the badge.
        QVERIFY(inCard(0, "progress")->isVisible());
        QVERIFY(!inCard(0, "doneBadge")->isVisible());
        QVERIFY(!inCard(1, "progress")->isVisible());
        QVERIFY(inCard(1, "doneBadge")->isVisible());
        QVERIFY(inCard(2, "doneBadge")->isVisible()); // no knowledge points, none done
        QVERIFY(inCard(2, "cover")->isVisible());
        QVERIFY(!inCard(0, "cover")->isVisible());
        // Service text is shown as it is, not as markup.
        QCOMPARE(inCard(2, "name")->property("text").toString(), QStringLiteral("<b>一元一次方程</b>"));
        // The text property holds the raw string whatever the format is, so the comparison above
        // would pass even if the name were drawn as bold. The format has to be checked too.
        QCOMPARE(inCard(2, "name")->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void cardWithoutLearningInformation()
    {
        QVERIFY(openList(30, false));
        // The same data would show a progress or a badge on these cards, so it is the isShowInfo
        // argument that hides them. The items are expected to exist and be invisible; a missing
        // one would be a null dereference.
        for (const char *name : {"infoRow", "knowledgeRow", "progress", "doneBadge"}) {
            for (int row = 0; row < 3; ++row)
                QVERIFY2(!inCard(row, name)->isVisible(), name);
        }
        QVERIFY(inCard(0, "number")->isVisible());
        QVERIFY(inCard(0, "day")->isVisible());
        QVERIFY(inCard(2, "cover")->isVisible());
    }

    void printThroughThePanel()
    {
        QVERIFY(openList());
        QVERIFY(!inCard(0, "printPanel")->isVisible());
        QVERIFY(click(inCard(0, "printButton")));
        QTRY_VERIFY(inCard(0, "printPanel")->isVisible());
        // Lesson 31 has a practice, which is what makes the "standard" choice available.
        QVERIFY(inCard(0, "choice_standard")->isVisible());

        // The panel's free area is taken: the lesson does not open and the panel stays.
        QVERIFY(click(inCard(0, "printPanel"), QPointF(30, 30)));
        QCOMPARE(nav.topName(), QStringLiteral("list"));
        QVERIFY(inCard(0, "printPanel")->isVisible());

        // Taking a name out and choosing it again moves it to the end: textbook, exam, standard
        // becomes exam, standard and then exam, standard, textbook. The request below must carry
        // that order. Waiting for `chosen` between the clicks makes sure the first one has taken
        // effect.
        QVERIFY(click(inCard(0, "choice_textbook")));
        QTRY_VERIFY(!inCard(0, "choice_textbook")->property("chosen").toBool());
        QVERIFY(click(inCard(0, "choice_textbook")));
        QTRY_VERIFY(inCard(0, "choice_textbook")->property("chosen").toBool());
        QVERIFY(click(inCard(0, "printSubmit")));
        QTRY_COMPARE(world.service().requestsFor("PrintApply").size(), 1);
        const Json types = R"(["exam","standard","textbook"])";
        JCOMPARE(world.service().requestsFor("PrintApply").first().param()["types"], types);
        // The message and the closing of the panel follow the service's reply, so both are waited
        // for.
        QTRY_COMPARE(toasts(), QStringList{"提交成功，请在管理系统确认打印"});
        QTRY_VERIFY(!inCard(0, "printPanel")->isVisible());

        // A lesson without a practice offers two choices.
        QVERIFY(click(inCard(1, "printButton")));
        QTRY_VERIFY(inCard(1, "printPanel")->isVisible());
        QVERIFY(!inCard(1, "choice_standard")->isVisible());
    }

    void cardTapsOpenTheLessonOrSayWhy()
    {
        QVERIFY(openList());
        QVERIFY(click(inCard(2, "cover")));
        QCOMPARE(toasts(), QStringList{"本讲将于下周一开放"});
        // The point lies inside the card, which is about 573 by 156, and has to hit the card
        // itself rather than a control on it.
        QVERIFY(click(item("lessonCard_0"), QPointF(200, 120)));
        QCOMPARE(nav.topName(), QStringLiteral("lessonPageNew"));
        // Counted while the lesson page is on top, so the one extra request can be put down to the
        // return to the list.
        const int before = listRequests();
        nav.pop();
        QTRY_COMPARE(listRequests(), before + 1);
        QTRY_VERIFY(item("content") && item("content")->isVisible());
    }

    void backControlLeavesThePage()
    {
        QVERIFY(openList());
        QVERIFY(click(item("backControl")));
        QTRY_COMPARE(nav.topName(), QStringLiteral("index"));
        // A depth of 1 shows that the list was removed, not that a second home page was pushed
        // over it.
        QCOMPARE(nav.depth(), 1);
    }

    void failedLoadShowsTheNetworkErrorPanel()
    {
        // The reply succeeds but carries a string where a map is expected, which the list treats
        // as a failed load. openList() cannot be used, as it waits for content and a card that do
        // not appear in this case.
        listData = Json("not a map");
        nav.pushNamed("index");
        nav.pushNamed(
            "list", Json::parse(R"({"sectionId":20,"subjectId":2,"isShowInfo":true,"subject":"初中数学"})"));
        world.clock().advance(500ms);
        QTRY_VERIFY(item("netErrorSlot")->isVisible());
        QVERIFY(!item("content")->isVisible());
        QVERIFY(!item("spinner")->isVisible());

        // "重试" loads again with the same filters; the close control leaves the page.
        const int before = listRequests();
        QVERIFY(click(find(item("netErrorSlot"), "retryButton")));
        // The handler still returns the same bad data, so the retry fails too and the error panel
        // has to be there again before its close control can be clicked.
        QTRY_COMPARE(listRequests(), before + 1);
        QTRY_VERIFY(item("netErrorSlot")->isVisible());
        QVERIFY(click(find(item("netErrorSlot"), "closeControl")));
        QTRY_COMPARE(nav.topName(), QStringLiteral("index"));
    }
};

KALVO_QUICK_TEST_MAIN(TestListView)
#include "tst_list_view.moc"
