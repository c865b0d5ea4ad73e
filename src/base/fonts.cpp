#include "base/fonts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <vector>

namespace {

// An installed face and the families it answers to. Qt files the face under the first name
// and treats the others as aliases of that family.
struct Face
{
    const char *family; // as installed
    const char *style;  // for messages
    int weight;         // FC_WEIGHT_*
    int slant;          // FC_SLANT_*
    const char *package;
    std::vector<const char *> names;
};

const std::vector<Face> &faces()
{
    // clang-format off
    static const std::vector<Face> list = {
        {"Noto Sans CJK SC", "Regular", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, "fonts-noto-cjk", {"HarmonyOS Sans"}},
        // "HarmonyOS Sans" here too, so that bold text in that family finds a real bold face.
        {"Noto Sans CJK SC", "Bold", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, "fonts-noto-cjk",
         {"HarmonyOS Sans Bold", "HarmonyOS Sans SC-Bold", "HarmonyOS Sans"}},
        {"Open Sans", "Italic", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC, "fonts-open-sans", {"Italic"}},
        {"Open Sans", "Bold Italic", FC_WEIGHT_BOLD, FC_SLANT_ITALIC, "fonts-open-sans", {"Italic"}},
        {"DSEG7 Classic", "Regular", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, "fonts-dseg", {"DIGITO"}},
        {"DSEG7 Classic", "Bold", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, "fonts-dseg", {"DIGITO"}},
        {"Dancing Script", "Regular", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, "fonts-dancingscript", {"QUILLPEN"}},
        {"Dancing Script", "Bold", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, "fonts-dancingscript", {"QUILLPEN"}},
    };
    // clang-format on
    return list;
}

const char *const chineseFallback = "Noto Sans CJK SC";

struct State
{
    bool done = false;
    bool complete = false;
    QByteArray folder;       // the folder of links added as application fonts, or
    QList<QByteArray> files; // the installed files added one by one, in order
    QByteArray probe;        // a family of ours that is listed while our fonts are there
};

State &state()
{
    static State s;
    return s;
}

// The file that holds the face among the installed fonts; empty when it is not installed.
QByteArray installedFile(FcConfig *config, const Face &face)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(face.family));
    FcPatternAddInteger(pattern, FC_WEIGHT, face.weight);
    FcPatternAddInteger(pattern, FC_SLANT, face.slant);
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *found = FcFontList(config, pattern, objects);
    QList<QByteArray> files;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files << QByteArray(reinterpret_cast<const char *>(file));
    }
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // The same face may be installed twice (system and user folders); pick one the same way
    // every time.
    std::sort(files.begin(), files.end());
    return files.value(0);
}

QByteArray xmlText(const char *text)
{
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

// Renames the face when its file is scanned as an application font. Only the copy we add is
// scanned with these rules; the system's own entry keeps its name.
QByteArray scanRule(const QByteArray &file, const Face &face)
{
    QByteArray rule = "<match target=\"scan\">";
    rule += "<test name=\"file\"><string>" + xmlText(file.constData()) + "</string></test>";
    rule += "<test name=\"family\"><string>" + xmlText(face.family) + "</string></test>";
    rule += "<test name=\"weight\" compare=\"eq\"><int>" + QByteArray::number(face.weight) + "</int></test>";
    rule += "<test name=\"slant\" compare=\"eq\"><int>" + QByteArray::number(face.slant) + "</int></test>";
    const char *mode = "assign_replace";
    for (const char *name : face.names) {
        rule += "<edit name=\"family\" mode=\"" + QByteArray(mode) + "\"><string>" + xmlText(name) +
                "</string></edit>";
        mode = "append_last";
    }
    return rule + "</match>";
}

// Puts the Chinese face right behind one of our families, so Qt's fallback list for it
// starts there whatever the system's language.
QByteArray fallbackRule(const char *name)
{
    return "<match target=\"pattern\"><test name=\"family\"><string>" + xmlText(name) +
           "</string></test><edit name=\"family\" mode=\"append\" binding=\"strong\"><string>" +
           xmlText(chineseFallback) + "</string></edit></match>";
}

void addFonts(FcConfig *config)
{
    const State &s = state();
    if (!s.folder.isEmpty()) {
        if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8 *>(s.folder.constData())))
            qWarning("Fonts: could not add %s", s.folder.constData());
        return;
    }
    for (const QByteArray &file : s.files) {
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8 *>(file.constData())))
            qWarning("Fonts: could not add %s", file.constData());
    }
}

// Scanning the installed files (the Chinese collections above all) takes most of the start-up
// time of the fonts. Added as a folder instead, they are scanned once: fontconfig keeps its own
// cache of a folder and reads it on every later start. The folder holds links to the installed
// files and is named by everything the scan depends on (the faces, their names and the files'
// sizes and times), so a changed table or an updated font package gives a new folder rather than
// a stale cache. Returns the link of each file, in order; empty when the folder cannot be made.
QList<QByteArray> linkFolder(const QList<QByteArray> &files, const QByteArray &signature, QByteArray *folder)
{
    QByteArray key = signature;
    for (const QByteArray &file : files) {
        const QFileInfo info(QString::fromLocal8Bit(file));
        key += file + ' ' + QByteArray::number(info.size()) + ' ' +
               QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n';
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    const QString path =
        base + QStringLiteral("/kalvo/fonts-") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    QStringList names;
    for (qsizetype i = 0; i < files.size(); ++i)
        names << QStringLiteral("%1-%2").arg(i).arg(QFileInfo(QString::fromLocal8Bit(files[i])).fileName());

    const auto complete = [&](const QString &dir) {
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (QFileInfo(dir + u'/' + names[i]).symLinkTarget() != QString::fromLocal8Bit(files[i]))
                return false;
        }
        return QDir(dir).entryList(QDir::Files | QDir::System).size() == names.size();
    };
    if (!complete(path)) {
        // Made aside and renamed into place, so that a start running at the same time never
        // scans (and caches) a half-made folder.
        const QString aside = path + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
        QDir(aside).removeRecursively();
        bool made = QDir().mkpath(aside);
        for (qsizetype i = 0; made && i < files.size(); ++i)
            made = QFile::link(QString::fromLocal8Bit(files[i]), aside + u'/' + names[i]);
        if (made && !QDir().rename(aside, path))
            made = false;
        QDir(aside).removeRecursively();
        if (!complete(path)) {
            qWarning("Fonts: could not make %s; the font files are scanned at every start", qPrintable(path));
            return {};
        }
    }
    *folder = QFile::encodeName(path);
    QList<QByteArray> links;
    for (const QString &name : names)
        links << QFile::encodeName(path + u'/' + name);
    return links;
}

bool familyListed(const char *name)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *found = FcFontList(nullptr, pattern, objects);
    const bool listed = found && found->nfont > 0;
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return listed;
}

// The faces found installed: their files (each once, in the order first found), each face with
// the index of its file, the families they answer to, and what the scan of them depends on.
struct Installed
{
    bool complete = true; // every face was found
    QList<QByteArray> files;
    QList<std::pair<const Face *, qsizetype>> faces;
    QList<QByteArray> names;
    QByteArray probe;
    QByteArray signature = "1\n";
};

Installed installedFaces(FcConfig *config)
{
    Installed installed;
    for (const Face &face : faces()) {
        const QByteArray file = installedFile(config, face);
        if (file.isEmpty()) {
            qWarning("Fonts: %s %s is not installed (package %s); \"%s\" falls back to the default font",
                     face.family, face.style, face.package, face.names.front());
            installed.complete = false;
            continue;
        }
        if (installed.probe.isEmpty())
            installed.probe = face.names.front();
        if (!installed.files.contains(file))
            installed.files << file;
        installed.faces.append({&face, installed.files.indexOf(file)});
        installed.signature += QByteArray(face.family) + ' ' + QByteArray::number(face.weight) + ' ' +
                               QByteArray::number(face.slant);
        for (const char *name : face.names) {
            installed.signature += QByteArray(" ") + name;
            if (!installed.names.contains(name))
                installed.names << name;
        }
        installed.signature += '\n';
    }
    return installed;
}

// The configuration that names our copies of the faces and puts the Chinese face behind each of
// our families; `files` are the files added, one for each of `installed.files`.
QByteArray familyRules(const Installed &installed, const QList<QByteArray> &files)
{
    QByteArray rules = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">"
                       "<fontconfig>";
    for (const auto &[face, index] : installed.faces)
        rules += scanRule(files[index], *face);
    for (const QByteArray &name : installed.names)
        rules += fallbackRule(name.constData());
    return rules + "</fontconfig>";
}

// Reads the rules into `config`, adds our files (the link folder, or else the files one by one)
// and makes it the current configuration; false when any of it fails, with nothing kept.
bool install(FcConfig *config, const QByteArray &rules, const QByteArray &folder,
             const QList<QByteArray> &files)
{
    // Parsed after the system fonts are built, so the scan rules reach only our own copies.
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rules.constData()),
                                        FcTrue)) {
        qWarning("Fonts: the family rules could not be read");
        FcConfigDestroy(config);
        return false;
    }
    State &s = state();
    s.folder = folder;
    s.files = folder.isEmpty() ? files : QList<QByteArray>();
    addFonts(config);
    const bool current = FcConfigSetCurrent(config);
    FcConfigDestroy(config); // the current configuration holds its own reference
    if (!current) {
        qWarning("Fonts: the font configuration could not be made current");
        s.folder.clear();
        s.files.clear();
        return false;
    }
    return true;
}

} // namespace

namespace Fonts {

bool registerFamilies()
{
    State &s = state();
    if (s.done)
        return s.complete;
    s.done = true;

    // Chinese without one of our families (the default font, the controls) would otherwise
    // take whichever CJK face sorts first under a non-Chinese locale, often the Japanese one.
    if (!qEnvironmentVariableIsSet("FC_LANG"))
        qputenv("FC_LANG", "zh-cn");

    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config) {
        qWarning("Fonts: the font configuration could not be loaded");
        return false;
    }

    const Installed installed = installedFaces(config);
    QByteArray folder;
    const QList<QByteArray> links = installed.files.isEmpty()
                                        ? QList<QByteArray>()
                                        : linkFolder(installed.files, installed.signature, &folder);
    const QList<QByteArray> &files = links.isEmpty() ? installed.files : links;
    if (!install(config, familyRules(installed, files), folder, installed.files))
        return false;
    s.probe = installed.probe;

    // Called late, after Qt read its font list, the families stay unknown to Qt.
    bool complete = installed.complete;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !s.probe.isEmpty() &&
        !QFontDatabase::hasFamily(QString::fromUtf8(s.probe))) {
        qWarning("Fonts: the families were registered after the first font was resolved");
        complete = false;
    }
    s.complete = complete;
    return complete;
}

void keepRegistered(QGuiApplication &app)
{
    QObject::connect(
        &app, &QGuiApplication::fontDatabaseChanged, &app,
        [] {
            const State &s = state();
            if ((s.folder.isEmpty() && s.files.isEmpty()) || familyListed(s.probe.constData()))
                return;
            // Before Qt reads the font list again, which it does on the next font it resolves.
            addFonts(nullptr);
        },
        Qt::DirectConnection);
}

} // namespace Fonts
