/*
 * Runs the practice page's state object and its previews without drawing a scene, against a local
 * HTTP service and a temporary folder made anew for each row. Opening a preview starts a fetch,
 * the reply is written to a file named after the world's clock, and the file is then checked and
 * opened or reported as failed. The tests follow this through the preview's state, the files in
 * the folder and the requests the service recorded. A preview deletes itself once it is closed and
 * its fetch has ended, so the tests hold it by QPointer and cleanup waits for the last one.
 */
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"
#include "pages/BreakthroughPractice/pdf_preview.h"
#include "tests/support/practice_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// The print preview of a practice: what it fetches and where it writes it, when it shows the
// PDF or the note of a practice still being prepared, when it reserves the printing, and the
// print requests with the toasts that answer them.
class TestPracticePreview : public QObject
{
    Q_OBJECT

    PracticeWorld world;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<BreakthroughPracticePageState> page;
    // Built once for the whole run; the service's handlers serve it and the written file is
    // compared with it.
    QByteArray pdf;

    static QByteArray twoPagePdf()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The painter and then the writer are destroyed at the end of this block, which
            // finishes the document. Reading the buffer any earlier would give an incomplete PDF.
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            painter.drawText(QPointF(100, 100), QStringLiteral("第一页"));
            writer.newPage();
            painter.drawText(QPointF(100, 100), QStringLiteral("第二页"));
        }
        return buffer.data();
    }
    // Its first four bytes, "<!DO", are quoted in the failure text that the "a web page" row
    // expects.
    static QByteArray webPage() { return "<!DOCTYPE html><html><body>排版中</body></html>"; }
    QString url(const QString &path) const { return world.baseUrl().toString() + path; }
    QStringList pdfFiles() const
    {
        return QDir(temp->path()).entryList({QStringLiteral("temp_pdf_*.pdf")}, QDir::Files, QDir::Name);
    }
    // An address that starts with "/" is a path on the local service; others, such as file: or
    // data:, are passed as they stand. 705 is the practice's id, which comes back in the
    // reservation request.
    PdfPreview *open(const QString &address, int type)
    {
        return page->showPrintPreviewDialog(address.startsWith(u'/') ? url(address) : address, 705, type);
    }

private Q_SLOTS:
    void initTestCase()
    {
        pdf = twoPagePdf();
        QVERIFY(pdf.startsWith("%PDF"));
    }

    void init()
    {
        world.reset();
        temp = std::make_unique<QTemporaryDir>();
        // On Unix, Qt takes its temporary folder from TMPDIR. It is set before a preview can be
        // opened, so the files land in the folder that pdfFiles() lists.
        qputenv("TMPDIR", temp->path().toLocal8Bit());
        // The handlers outlive this function, so they hold the bytes by value; QByteArray shares
        // its data, which keeps these copies cheap.
        const QByteArray bytes = pdf;
        world.service().onPath("/ok.pdf", [bytes](const FakeService::Request &, FakeService::Exchange &x) {
            x.reply(200, bytes, "application/pdf");
        });
        // Unlike /ok.pdf, this reply is held back, so a test can close the dialog or leave the
        // page while the fetch is still running.
        world.service().onPath("/slow.pdf", [bytes](const FakeService::Request &, FakeService::Exchange &x) {
            x.reply(200, bytes, "application/pdf", {}, 400);
        });
        world.service().onPath("/slow-missing", [](const FakeService::Request &, FakeService::Exchange &x) {
            x.reply(404, "gone", "text/plain", {}, 400);
        });
        // This 404 has a body, yet its rows expect no file: what comes with an error status is not
        // written.
        world.service().onPath("/missing", [](const FakeService::Request &, FakeService::Exchange &x) {
            x.reply(404, "<html>404</html>", "text/html");
        });
        world.service().onPath("/empty", [](const FakeService::Request &, FakeService::Exchange &x) {
            x.reply(200, QByteArray(), "application/pdf");
        });
        // One byte short of the "%PDF" mark, so the check fails before there is a whole mark to
        // compare.
        world.service().onPath("/three", [](const FakeService::Request &, FakeService::Exchange &x) {
            x.reply(200, "%PD", "application/pdf");
        });
        world.service().onPath("/page", [](const FakeService::Request &, FakeService::Exchange &x) {
            x.reply(200, webPage(), "text/html");
        });
        // The header promises the full size, but only 100 bytes follow before the connection
        // drops. The client sees a broken transfer, not a short file, and no file is expected.
        world.service().onPath("/cut", [bytes](const FakeService::Request &, FakeService::Exchange &x) {
            x.write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                    QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes.left(100))
                .drop(50);
        });
        // Answered for every test, as a personal preview that fails while its dialog is open sends
        // this request.
        world.answer("exerciseCachePrint", Json::object());
        page = std::make_unique<BreakthroughPracticePageState>();
    }

    void cleanup()
    {
        page.reset();
        // A preview outlives its page until its dialog is closed and its fetch has ended: it
        // ends before its folder goes.
        Navigator::instance().reset();
        // Previews are children of the application, not of the page, so this also finds those the
        // test no longer points to. They may still be writing into the folder removed below.
        QTRY_VERIFY(QCoreApplication::instance()->findChildren<PdfPreview *>().isEmpty());
        // Documents are deleted on their own thread, as render jobs may hold them last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        world.tearDown();
        // Unset before the folder is deleted, so that TMPDIR never names a folder that is gone.
        qunsetenv("TMPDIR");
        temp.reset();
    }

    void fetchCheckAndOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("fileSize"); // -1: no file
        QTest::addColumn<QString>("failure");

        const int ready = PdfPreview::Ready, failed = PdfPreview::Failed;
        // The size comes from a second build of the PDF, so two builds have to be equally long,
        // though not equal byte for byte.
        QTest::newRow("a PDF") << "/ok.pdf" << 2 << ready << 2 << int(twoPagePdf().size()) << QString();
        QTest::newRow("404, personal")
            << "/missing" << 2 << failed << 0 << -1 << "创建PDF控制器失败: 下载PDF时出错: 下载失败: 404";
        QTest::newRow("404, standard") << "/missing" << 1 << failed << 0 << -1 << "下载失败: 404";
        QTest::newRow("no address") << "" << 2 << failed << 0 << -1 << "下载失败: 404";
        // The bytes are written before they are checked: this row and the next two fail, yet leave
        // files of 0, 3 and webPage().size() bytes.
        QTest::newRow("an empty file") << "/empty" << 2 << failed << 0 << 0 << "PDF文件为空: ";
        QTest::newRow("three bytes") << "/three" << 2 << failed << 0 << 3 << "无法打开PDF文件: ";
        QTest::newRow("a web page") << "/page" << 2 << failed << 0 << int(webPage().size())
                                    << "文件不是有效的PDF格式，文件头: <!DO";
        QTest::newRow("cut off") << "/cut" << 2 << failed << 0 << -1 << "下载PDF时出错: ";
        QTest::newRow("a slow PDF") << "/slow.pdf" << 1 << ready << 2 << int(twoPagePdf().size())
                                    << QString();
        // The 404 in this row and the next comes from no server: the test expects no GET for them,
        // so the preview words the refusal itself.
        QTest::newRow("a local file") << "file:///etc/hostname" << 2 << failed << 0 << -1 << "下载失败: 404";
        QTest::newRow("inline data") << "data:application/pdf;base64,JVBERi0=" << 2 << failed << 0 << -1
                                     << "下载失败: 404";
    }

    void fetchCheckAndOpen()
    {
        QFETCH(QString, address);
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(int, pages);
        QFETCH(int, fileSize);
        QFETCH(QString, failure);
        // The name is derived from the manual clock, which stands still until advanced, so it can
        // be worked out before the preview is opened.
        const QString expectedFile = PdfPreview::fileNameAt(world.clock().now().toMSecsSinceEpoch());
        QPointer<PdfPreview> preview = open(address, type);
        QVERIFY(preview);
        // Even an address that is refused without a request starts in Fetching; its failure comes
        // later, from the event loop.
        QCOMPARE(preview->state(), int(PdfPreview::Fetching));
        QCOMPARE(preview->filePath(), expectedFile);
        QTRY_VERIFY(preview->state() != PdfPreview::Fetching);
        QCOMPARE(preview->state(), state);
        QCOMPARE(preview->pageCount(), pages);
        // Matched as a part of the text, so a row need not give details that vary, such as the
        // file's path.
        QVERIFY2(preview->failure().contains(failure), qPrintable(preview->failure()));
        QCOMPARE(QFileInfo::exists(expectedFile), fileSize >= 0);
        if (fileSize >= 0)
            QCOMPARE(int(QFileInfo(expectedFile).size()), fileSize);
        // A personal practice that cannot be shown is reserved, once; a standard one never.
        const int reservations = state == PdfPreview::Failed && type == 2 ? 1 : 0;
        QTRY_COMPARE(world.count("exerciseCachePrint"), reservations);
        if (reservations)
            JCOMPARE(world.params("exerciseCachePrint").first(), Json::parse(R"({"id":705})"));
        // An expected count of 0 is met at once above, so this wait gives a late or second
        // reservation time to show.
        QTest::qWait(50);
        QCOMPARE(world.count("exerciseCachePrint"), reservations);
        int fetches = 0;
        // Reservations reach the same service and are recorded too, so only the GETs are counted
        // as fetches.
        for (const auto &r : world.service().requests())
            fetches += r.method == "GET" ? 1 : 0;
        QCOMPARE(fetches, address.startsWith(u'/') ? 1 : 0); // only the web is asked
    }

    void everyOpeningWritesItsOwnFile()
    {
        QPointer<PdfPreview> first = open("/ok.pdf", 1);
        QTRY_COMPARE(first->state(), int(PdfPreview::Ready));
        // File names follow the clock in milliseconds; without this step both previews would write
        // to the same file.
        world.clock().advance(5ms);
        QPointer<PdfPreview> second = open("/ok.pdf", 1);
        QTRY_COMPARE(second->state(), int(PdfPreview::Ready));
        QCOMPARE(pdfFiles().size(), 2);
        first->close();
        second->close();
        QTRY_VERIFY(!first && !second); // nothing needs them once closed and written
        QCOMPARE(pdfFiles().size(), 2); // the files stay
    }

    // Closing the dialog stops nothing: the file is still written, but a failure after the
    // close reserves nothing.
    void closingBeforeTheEnd_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("files");
        QTest::newRow("a slow PDF") << "/slow.pdf" << 1;
        QTest::newRow("a slow failure") << "/slow-missing" << 0;
    }

    void closingBeforeTheEnd()
    {
        QFETCH(QString, address);
        QFETCH(int, files);
        // Type 2, since a standard practice is never reserved and the final count of 0 would then
        // show nothing.
        QPointer<PdfPreview> preview = open(address, 2);
        QVERIFY(Navigator::instance().contains(preview->dialogId()));
        preview->close();
        QVERIFY(!Navigator::instance().contains(preview->dialogId()));
        QVERIFY(preview); // still fetching
        QTRY_VERIFY(!preview);
        QCOMPARE(pdfFiles().size(), files);
        QTest::qWait(50);
        QCOMPARE(world.count("exerciseCachePrint"), 0);
    }

    // The dialog closed and the page left while the PDF comes: the file is still written, and
    // nobody opens it.
    void leavingThePageKeepsTheFetch()
    {
        QPointer<PdfPreview> preview = open("/slow.pdf", 2);
        // The fetch must have reached the service before the dialog and page go, so that it is
        // really under way.
        QTRY_COMPARE(world.service().requests().size(), 1);
        // Attached after the opening, so it records only what happens once the preview is closed.
        QSignalSpy moved(preview.data(), &PdfPreview::stateChanged);
        preview->close();
        page.reset();
        QVERIFY(preview);
        QTRY_VERIFY(!preview);
        QCOMPARE(pdfFiles().size(), 1);
        QFile file(QDir(temp->path()).filePath(pdfFiles().first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), pdf);
        QCOMPARE(moved.count(), 0); // neither opened nor failed
        QCOMPARE(world.count("exerciseCachePrint"), 0);
    }

    void printRequests_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("reply"); // empty: nothing is asked
        QTest::addColumn<QString>("func");
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QString>("toast");

        // An id of 0 means there is no practice: the toast comes straight away and nothing is
        // sent.
        QTest::newRow("no practice") << qint64(0) << 1 << QByteArray() << QString() << QByteArray()
                                     << "强化练习空空如也呢";
        QTest::newRow("standard, accepted")
            << qint64(11) << 1 << QByteArray("{}") << "printApply"
            << QByteArray(R"({"id":11,"types":"standard"})") << "提交成功，请在管理系统确认打印";
        // A null reply counts as accepted, just like an empty object; a refusal is told by its
        // errno.
        QTest::newRow("personal, accepted")
            << qint64(701) << 2 << QByteArray("null") << "exercisePrint" << QByteArray(R"({"id":701})")
            << "提交成功，请在管理系统确认打印";
        // The service's errMsg is shown word for word; the next row has none and gets the general
        // text.
        QTest::newRow("personal, refused")
            << qint64(701) << 2 << QByteArray(R"({"errno":1,"errMsg":"该练习的PDF还没有生成"})")
            << "exercisePrint" << QByteArray(R"({"id":701})") << "该练习的PDF还没有生成";
        QTest::newRow("refused without a reason")
            << qint64(11) << 1 << QByteArray(R"({"errno":1})") << "printApply"
            << QByteArray(R"({"id":11,"types":"standard"})") << "提交失败，请稍后再试";
    }

    void printRequests()
    {
        QFETCH(qint64, id);
        QFETCH(int, type);
        QFETCH(QByteArray, reply);
        QFETCH(QString, func);
        QFETCH(QByteArray, params);
        QFETCH(QString, toast);
        if (!reply.isEmpty())
            world.answer(func, Json::parse(reply.toStdString()));
        // The diagnostic lines: the id asked for, and the reply after the page's own words.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("请求打印id==%1").arg(id)));
        // Only accepted replies are logged, and an expected message that never comes fails the
        // test, so the refused rows must not register one. The wording differs by type.
        if (reply == "{}" || reply == "null")
            QTest::ignoreMessage(QtDebugMsg, (type == 1 ? "打印结果2==" : "打印结果==") + reply);
        page->printData(id, type);
        // The whole list is compared, so a second toast would fail as well.
        QTRY_COMPARE(PracticeWorld::toasts(), QStringList{toast});
        if (reply.isEmpty()) {
            QVERIFY(world.service().requests().isEmpty());
            return;
        }
        QCOMPARE(world.service().requests().size(), 1);
        JCOMPARE(world.params(func).first(), Json::parse(params.toStdString()));
    }

    // "提交打印" files the request in every state and closes the dialog at once; a request the
    // client refuses, as another is on its way, says it failed.
    void submitFromThePreview()
    {
        // The reply is held back to keep the first print request on its way while the second is
        // submitted.
        world.hold("exercisePrint");
        QPointer<PdfPreview> preview = open("/slow.pdf", 2);
        preview->submit();
        QVERIFY(!Navigator::instance().contains(preview->dialogId()));
        QVERIFY(world.waitHeld(1));
        // Gives the second preview a file name of its own; the two files counted at the end depend
        // on it.
        world.clock().advance(1ms);
        QPointer<PdfPreview> again = open("/ok.pdf", 2);
        again->submit();
        // The refusal is shown while the first request is still held, so it comes from the client
        // and not from a reply.
        QTRY_COMPARE(PracticeWorld::toasts(), QStringList{"提交失败，请稍后再试"});
        world.release(0, Json::object());
        QTRY_COMPARE(PracticeWorld::toasts().size(), 2);
        QCOMPARE(PracticeWorld::toasts().last(), QStringLiteral("提交成功，请在管理系统确认打印"));
        QTRY_VERIFY(!preview);
        QTRY_COMPARE(pdfFiles().size(), 2); // both fetches went on after their dialogs closed
    }
};

// Drawing text into the PDF needs a GUI application object, which QTEST_MAIN creates when the test
// is built with Qt Gui or Widgets.
QTEST_MAIN(TestPracticePreview)
#include "tst_practice_preview.moc"
