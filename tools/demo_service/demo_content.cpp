// Content shared by the demo's areas: the question banks (a JSON file beside the sources),
// the rendered pictures, and the switch that makes a function fail every other time.
#include "tools/demo_service/demo_content.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <cstdio>

namespace {

const Json &banks()
{
    static const Json all = [] {
        QFile file(QStringLiteral(KALVO_SOURCE_DIR "/tools/demo_service/content/question_banks.json"));
        Json parsed;
        if (!file.open(QIODevice::ReadOnly) || !json::parse(file.readAll(), parsed) || !parsed.is_object()) {
            std::fprintf(stderr, "demo service: the question banks cannot be read from %s\n",
                         qPrintable(file.fileName()));
            return Json::object();
        }
        return parsed;
    }();
    return all;
}

QSet<QString> &failing()
{
    static QSet<QString> set;
    return set;
}

QHash<QString, int> &calls()
{
    static QHash<QString, int> counts;
    return counts;
}

} // namespace

const Json &demo::questionBank(const QString &subject)
{
    static const Json none = Json::array();
    const std::string key = json::str(subject);
    if (banks().contains(key) && banks()[key].is_array())
        return banks()[key];
    if (banks().contains("物理") && banks()["物理"].is_array())
        return banks()["物理"];
    return none;
}

QString demo::withPictures(const QString &html, const QString &picturesUrl)
{
    QString out = html;
    return out.replace(QStringLiteral("{{pictures}}"), picturesUrl);
}

QString demo::picturesDir()
{
    return QStringLiteral(KALVO_DEMO_PICTURES_DIR);
}

void demo::failEveryOther(const QString &func)
{
    failing().insert(func);
}

bool demo::failsNow(const QString &func)
{
    if (!failing().contains(func))
        return false;
    // The first call fails, the second succeeds, and so on.
    return calls()[func]++ % 2 == 0;
}
