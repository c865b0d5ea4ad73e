#include "utils/picture_ahead.h"

#include <QImageReader>
#include <QTest>

namespace {

const QString first = QStringLiteral("assets/images/login_bg_1.png");
const QString second = QStringLiteral("assets/images/login_bg_2.png");
const QSize slide(1920, 1080);

QUrl resource(const QString &path)
{
    return QUrl(QStringLiteral("qrc:/") + path);
}

QImage asRead(const QString &path)
{
    return QImageReader(QStringLiteral(":/") + path).read();
}

} // namespace

// Pictures decoded ahead for a first frame: each handed out once, through the provider's URL,
// as the resource reads; then, and for any other path or size, decoded when asked for.
class TestPictureAhead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handsOutEachPictureDecodedAheadOnce()
    {
        QCOMPARE(PictureAhead::source(first), resource(first)); // nothing decoded ahead yet
        QCOMPARE(PictureAhead::source(second), resource(second));
        PictureAhead::start(first, slide);
        PictureAhead::start(second, QSize(960, 540)); // several at once, each at its own size
        const QUrl ahead = QUrl(QStringLiteral("image://ahead/") + first);
        QCOMPARE(PictureAhead::source(first), ahead);
        QCOMPARE(PictureAhead::source(second), QUrl(QStringLiteral("image://ahead/") + second));

        const QImage expected = asRead(first);
        QVERIFY(!expected.isNull());
        QCOMPARE(PictureAhead::take(second, QSize(960, 540)).size(), QSize(960, 540));
        QCOMPARE(PictureAhead::take(first, slide), expected);
        // Handed out, it keeps its URL: a view's binding evaluated again does not turn to the
        // resource and read the picture anew; a view asking the provider has it decoded again.
        QCOMPARE(PictureAhead::source(first), ahead);
        QCOMPARE(PictureAhead::take(first, slide), expected);
    }

    // Asked for at another size than it was decoded at, the picture is decoded again at that
    // size, and the one decoded ahead is let go.
    void askedForAtAnotherSize()
    {
        PictureAhead::start(first, slide);
        QCOMPARE(PictureAhead::take(first, QSize(960, 540)).size(), QSize(960, 540));
        QCOMPARE(PictureAhead::take(first, slide).size(), slide);
    }

    void decodesToCoverTheSizeAskedFor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("its own size") << first << slide << slide;
        QTest::newRow("half") << first << QSize(960, 540) << QSize(960, 540);
        QTest::newRow("a square, covered") << first << QSize(1000, 1000) << QSize(1777, 1000);
        QTest::newRow("no size asked for") << second << QSize() << slide;
        QTest::newRow("no such picture") << QStringLiteral("assets/images/none.png") << slide << QSize(0, 0);
    }
    void decodesToCoverTheSizeAskedFor()
    {
        QFETCH(QString, path);
        QFETCH(QSize, asked);
        QFETCH(QSize, decoded);
        const QImage image = PictureAhead::take(path, asked);
        QCOMPARE(image.size(), decoded);
        QCOMPARE(image.isNull(), decoded.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPictureAhead)
#include "tst_picture_ahead.moc"
