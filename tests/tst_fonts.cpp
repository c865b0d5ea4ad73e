/*
 * Checks which font faces really draw text when particular family names are requested, once
 * Fonts::registerFamilies has run. Evidence comes in two forms: the tables of the raw faces chosen
 * by a font or a text layout, and pixel comparison of QML text drawn under a mapped name and under
 * the installed family. Slots ending in _data supply rows to the slot of the same name. The main
 * function registers families before the application exists and passes the outcome to the test
 * object, whose initTestCase ends the run when registration failed.
 */
#include "base/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <memory>

namespace {

// What the font file itself says about the face that draws: read from its tables, so that a
// face Qt merely relabels or emboldens does not pass.
struct FaceInfo
{
    QString postScriptName;
    int weightClass = 0;
    bool italic = false;
};

// Font tables store numbers big-endian: bytes 0x01 0x90 give 400.
quint16 be16(const QByteArray &table, int offset)
{
    // Reads outside the table give 0, so a missing table ends as no records, an empty name and
    // weight 0, which match no expected row.
    if (offset < 0 || offset + 2 > table.size())
        return 0;
    return quint16((quint8(table[offset]) << 8) | quint8(table[offset + 1]));
}

// Walks the records of a "name" table and returns the first usable PostScript name, or an empty
// string. The header takes 6 bytes and each record 12, so record 2 starts at byte 30.
QString postScriptName(const QByteArray &name)
{
    const int count = be16(name, 2);
    const int strings = be16(name, 4);
    for (int i = 0; i < count; ++i) {
        const int record = 6 + i * 12;
        const int platform = be16(name, record);
        if (be16(name, record + 6) != 6)
            continue;
        const int length = be16(name, record + 8);
        // A record's string offset counts from the string storage, whose own position is in the
        // header.
        const int start = strings + be16(name, record + 10);
        if (start + length > name.size())
            continue;
        // Windows-platform strings are UTF-16BE, two bytes per character; the loop bound ignores
        // an odd trailing byte.
        if (platform == 3) {
            QString text;
            for (int k = 0; k + 1 < length; k += 2)
                text += QChar(be16(name, start + k));
            return text;
        }
        // Macintosh-platform strings have one byte per character. Records of other platforms are
        // passed over and the search goes on.
        if (platform == 1)
            return QString::fromLatin1(name.mid(start, length));
    }
    return {};
}

FaceInfo faceOf(const QRawFont &raw)
{
    const QByteArray os2 = raw.fontTable("OS/2");
    // In OS/2, offset 4 is the weight class and bit 0 of the selection flags at offset 62 marks an
    // italic face.
    return {postScriptName(raw.fontTable("name")), be16(os2, 4), (be16(os2, 62) & 1) != 0};
}

// Slant is deliberately left unset here, so an italic result can only come from the family name.
QFont fontFor(const QString &family, int weight)
{
    QFont font(family);
    font.setPixelSize(32);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The faces that draw `text` in `font`, fallbacks included.
QStringList facesDrawing(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Glyph runs exist only for laid-out lines, so one line is created although its geometry is
    // never used.
    layout.createLine();
    layout.endLayout();
    QStringList names;
    // A run has a single raw font, so text shared between faces yields several names. Comparing
    // with a one-element list therefore demands that one face drew everything in one run.
    const auto runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs)
        names << faceOf(run.rawFont()).postScriptName;
    return names;
}

} // namespace

class TestFonts : public QObject
{
    Q_OBJECT

public:
    explicit TestFonts(bool registered) : _registered(registered) {}

private slots:
    void initTestCase();
    void familyResolvesToInstalledFace_data();
    void familyResolvesToInstalledFace();
    void chineseFallsBackToSimplifiedFace_data();
    void chineseFallsBackToSimplifiedFace();
    void qmlTextDrawsMappedFace_data();
    void qmlTextDrawsMappedFace();
    void familiesSurviveApplicationFontRemoval();

private:
    QImage renderText(const QString &fontLines, const QString &text);

    bool _registered;
    // Shared by every renderText call; the items it creates are destroyed before each call
    // returns.
    QQmlEngine _engine;
};

void TestFonts::initTestCase()
{
    // When initTestCase fails, Qt Test skips the remaining slots, so a missing face is reported
    // once.
    QVERIFY2(_registered, "a face is missing: run scripts/setup");
}

void TestFonts::familyResolvesToInstalledFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("weightClass");
    QTest::addColumn<bool>("italic");

    const QString notoRegular = QStringLiteral("NotoSansCJKsc-Regular");
    const QString notoBold = QStringLiteral("NotoSansCJKsc-Bold");
    QTest::newRow("regular") << "HarmonyOS Sans" << int(QFont::Normal) << notoRegular << 400 << false;
    QTest::newRow("regular asked bold") << "HarmonyOS Sans" << int(QFont::Bold) << notoBold << 700 << false;
    QTest::newRow("bold by name") << "HarmonyOS Sans Bold" << int(QFont::Normal) << notoBold << 700 << false;
    // The weight in the name wins over the requested one: Light still gives the 700 face.
    QTest::newRow("bold by name asked light")
        << "HarmonyOS Sans Bold" << int(QFont::Light) << notoBold << 700 << false;
    QTest::newRow("SC bold by name") << "HarmonyOS Sans SC-Bold" << int(QFont::Normal) << notoBold << 700
                                     << false;
    QTest::newRow("italic") << "Italic" << int(QFont::Normal) << "OpenSans-Italic" << 400 << true;
    QTest::newRow("italic asked bold")
        << "Italic" << int(QFont::Bold) << "OpenSans-BoldItalic" << 700 << true;
    QTest::newRow("digits") << "DIGITO" << int(QFont::Normal) << "DSEG7Classic-Regular" << 400 << false;
    QTest::newRow("digits asked bold") << "DIGITO" << int(QFont::Bold) << "DSEG7Classic-Bold" << 700 << false;
    QTest::newRow("dates") << "QUILLPEN" << int(QFont::Normal) << "DancingScript" << 400 << false;
    QTest::newRow("installed name unchanged")
        << "Noto Sans CJK SC" << int(QFont::Normal) << notoRegular << 400 << false;
    QTest::newRow("installed bold unchanged")
        << "Noto Sans CJK SC" << int(QFont::Bold) << notoBold << 700 << false;
}

void TestFonts::familyResolvesToInstalledFace()
{
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(QString, face);
    QFETCH(int, weightClass);
    QFETCH(bool, italic);

    const FaceInfo info = faceOf(QRawFont::fromFont(fontFor(family, weight)));
    QCOMPARE(info.postScriptName, face);
    QCOMPARE(info.weightClass, weightClass);
    QCOMPARE(info.italic, italic);
    // The raw font shows only the primary face; laying out letters, a space and digits also proves
    // that none of them went to a fallback.
    QCOMPARE(facesDrawing(QStringLiteral("Ab 19"), fontFor(family, weight)), QStringList{face});
}

void TestFonts::chineseFallsBackToSimplifiedFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("face");

    QTest::newRow("italic") << "Italic" << int(QFont::Normal) << "NotoSansCJKsc-Regular";
    QTest::newRow("italic bold") << "Italic" << int(QFont::Bold) << "NotoSansCJKsc-Bold";
    QTest::newRow("digits") << "DIGITO" << int(QFont::Normal) << "NotoSansCJKsc-Regular";
    QTest::newRow("dates") << "QUILLPEN" << int(QFont::Normal) << "NotoSansCJKsc-Regular";
    QTest::newRow("bold by name") << "HarmonyOS Sans Bold" << int(QFont::Normal) << "NotoSansCJKsc-Bold";
    QTest::newRow("no family") << QString() << int(QFont::Normal) << "NotoSansCJKsc-Regular";
}

void TestFonts::chineseFallsBackToSimplifiedFace()
{
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(QString, face);

    // The empty family stands for a font nobody named; the row's weight is not applied to it.
    QFont font = family.isEmpty() ? QFont() : fontFor(family, weight);
    font.setPixelSize(32);
    // Characters whose Simplified and Japanese forms differ.
    QCOMPARE(facesDrawing(QStringLiteral("直门骨"), font), QStringList{face});
}

void TestFonts::qmlTextDrawsMappedFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("reference"); // font lines of a Text drawn with the installed face
    QTest::addColumn<QString>("text");

    const QString mixed = QStringLiteral("粗体直门 Bold 0123");
    QTest::newRow("regular") << "HarmonyOS Sans"
                             << R"(font.family: "Noto Sans CJK SC")" << mixed;
    QTest::newRow("bold") << "HarmonyOS Sans Bold"
                          << R"(font.family: "Noto Sans CJK SC"; font.bold: true)" << mixed;
    QTest::newRow("SC bold") << "HarmonyOS Sans SC-Bold"
                             << R"(font.family: "Noto Sans CJK SC"; font.bold: true)" << mixed;
    // Latin only: an italic request would also slant the Chinese fallback, which "Italic" keeps upright.
    QTest::newRow("italic") << "Italic"
                            << R"(font.family: "Open Sans"; font.italic: true)"
                            << "Italic x + 0123";
    QTest::newRow("digits") << "DIGITO"
                            << R"(font.family: "DSEG7 Classic")"
                            << "12:59";
    QTest::newRow("dates") << "QUILLPEN"
                           << R"(font.family: "Dancing Script")"
                           << "2024-05-12";
}

void TestFonts::qmlTextDrawsMappedFace()
{
    QFETCH(QString, family);
    QFETCH(QString, reference);
    QFETCH(QString, text);

    // The view names only the family: the weight and slant must come from it.
    const QImage drawn = renderText(QStringLiteral("font.family: \"%1\"").arg(family), text);
    // Two null images compare equal, so a failed render must be caught before the comparison.
    QVERIFY(!drawn.isNull());
    QCOMPARE(drawn, renderText(reference, text));
    // Equality alone could mean that the font lines had no effect; a different picture for a third
    // family rules that out.
    QVERIFY(drawn != renderText(QStringLiteral("font.family: \"DejaVu Sans\""), text));
}

void TestFonts::familiesSurviveApplicationFontRemoval()
{
    // Adding and removing an application font makes Qt refresh its font database; the mappings and
    // the Chinese fallback must still hold afterwards. An unreadable file gives id -1 and stops
    // the test.
    const int id =
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::removeApplicationFont(id));

    QCOMPARE(faceOf(QRawFont::fromFont(fontFor(QStringLiteral("HarmonyOS Sans Bold"), QFont::Normal)))
                 .postScriptName,
             QStringLiteral("NotoSansCJKsc-Bold"));
    QCOMPARE(faceOf(QRawFont::fromFont(fontFor(QStringLiteral("Italic"), QFont::Normal))).postScriptName,
             QStringLiteral("OpenSans-Italic"));
    QCOMPARE(facesDrawing(QStringLiteral("直门"), fontFor(QStringLiteral("Italic"), QFont::Normal)),
             QStringList{QStringLiteral("NotoSansCJKsc-Regular")});
}

QImage TestFonts::renderText(const QString &fontLines, const QString &text)
{
    // The font lines are inserted verbatim, so several properties may be joined with semicolons.
    // The text lands inside a quoted QML string and must not contain quotes or backslashes.
    const QString qml = QStringLiteral(R"(
import QtQuick
Rectangle {
    width: 560; height: 80; color: "white"
    Text {
        x: 10; y: 10; color: "black"; textFormat: Text.PlainText
        font.pixelSize: 40; %1
        text: "%2"
    }
})")
                            .arg(fontLines, text);
    QQmlComponent component(&_engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("file:///font_probe.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    if (!item) {
        qWarning() << component.errors();
        return {};
    }
    QQuickWindow window;
    window.resize(560, 80);
    item->setParentItem(window.contentItem());
    window.show();
    // The window must be exposed before it is grabbed; on timeout the caller gets a null image.
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    QImage image = window.grabWindow();
    // The visual parent does not own the item, the unique_ptr does. Detaching comes first because
    // the window, declared later, is destroyed before the item.
    item->setParentItem(nullptr);
    return image;
}

int main(int argc, char *argv[])
{
    // The Chinese fallback of unnamed fonts follows FC_LANG when the user sets it; test the default.
    qunsetenv("FC_LANG");
    // Qt reads the font list once, on the first font it resolves.
    const bool registered = Fonts::registerFamilies();
    // The backend has to be chosen before the first window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    Fonts::keepRegistered(app);
    // Built after the application because its QQmlEngine member needs one, and destroyed before
    // it.
    TestFonts test(registered);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fonts.moc"
