// The lessons of the demo: "lessonGet" for every lesson the home page and the course list open,
// each one its subject's lesson (content/lessons/*.json) named after it; "QuestionAnswer", whose
// marks later "lessonGet"s return; and the lessons' clips, stills and figures.

#include "tools/demo_service/demo_service.h"

#include "tools/demo_service/demo_content.h"
#include "tools/demo_service/demo_lessons.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

constexpr int replyDelayMs = 300;

// Extra milliseconds on top of replyDelayMs, for course lessons and for their staged first
// failure; the earlier lessons do not get it.
int lessonDelayMs = 0;
bool firstCallFails = false;

// The lessons asked for so far, while their first call is to fail.
QSet<qint64> &lessonsAsked()
{
    // Ids are only ever added, so turning the setting off and on again does not make a lesson fail
    // a second time.
    static QSet<qint64> asked;
    return asked;
}

QString contentDir()
{
    return QStringLiteral(KALVO_SOURCE_DIR "/tools/demo_service/content");
}

QString sampleMediaDir()
{
    return QStringLiteral(KALVO_SOURCE_DIR "/media");
}

// The lesson of each subject, by subject id, as the content files give them.
const QHash<int, Json> &subjectLessons()
{
    // Built on the first call and then shared, so callers that want to change a lesson must copy
    // it first.
    static const QHash<int, Json> lessons = [] {
        QHash<int, Json> bySubject;
        const QDir dir(contentDir() + QStringLiteral("/lessons"));
        // Files are taken in name order, and a later file replaces an earlier one that lists the
        // same subject.
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            Json lesson;
            QString error;
            if (!file.open(QIODevice::ReadOnly) || !json::parse(file.readAll(), lesson, &error) ||
                !lesson.is_object()) {
                qWarning().noquote() << "demo service: cannot read" << file.fileName() << error;
                // One unreadable file costs only its own subjects; the other files are still
                // loaded.
                continue;
            }
            // A file may serve several subjects: its whole lesson is stored once under each id it
            // lists.
            for (const Json &subject : lesson.value("subjects", Json::array()))
                bySubject.insert(subject.get<int>(), lesson);
        }
        return bySubject;
    }();
    return lessons;
}

// The lessons of the home page's rows, which belong to no textbook of the course list.
std::optional<DemoService::CourseLesson> homeLesson(qint64 lessonId)
{
    if (lessonId == demo::homeLessonEquationsApplied)
        return DemoService::CourseLesson{QStringLiteral("一元一次方程的应用"), 2};
    if (lessonId == demo::homeLessonEquations)
        return DemoService::CourseLesson{QStringLiteral("解一元一次方程"), 2};
    if (lessonId == demo::homeLessonReflection)
        return DemoService::CourseLesson{QStringLiteral("光的反射"), 4};
    return std::nullopt;
}

// Every text of `value` with the lesson's name and the media address put in.
void fillIn(Json &value, const std::string &topic, const std::string &media)
{
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        // The name goes in before the address, so a "{media}" inside a lesson's name would be
        // filled in as well.
        const std::pair<std::string, std::string> fields[] = {{"{topic}", topic}, {"{media}", media}};
        for (const auto &[key, replacement] : fields) {
            for (size_t at = text.find(key); at != std::string::npos;
                 at = text.find(key, at + replacement.size()))
                text.replace(at, key.size(), replacement);
        }
        value = text;
    } else if (value.is_structured()) {
        for (Json &element : value)
            fillIn(element, topic, media);
    }
}

// The id of the `number`th item or question of a lesson, as a real service hands them out: far
// above 32 bits, a third of them of ten digits, a third just above 2^40 and a third just under
// 2^53 (the largest whole number a JavaScript number holds exactly), and every lesson's apart
// from the others'. Items count from 1, questions from 501, chapters from 901.
qint64 contentId(qint64 lessonId, qint64 number)
{
    // Each lesson gets a block of 1000 slots, so `number` must stay below 1000, and two lessons
    // whose ids leave the same remainder by 100003 would share ids. For lesson 7, numbers 1, 2 and
    // 3 have slots 7001, 7002 and 7003 and give 3000007001, 1099511634778 and 9007199254733988.
    const qint64 slot = (lessonId % 100003) * 1000 + number;
    switch (number % 3) {
    case 1:
        return 3000000000LL + slot;
    case 2:
        return (qint64(1) << 40) + slot;
    default:
        return (qint64(1) << 53) - 1 - slot;
    }
}

// The two starts divide a lesson's slots: there is room for 500 items, 400 questions and 99
// chapters before one kind runs into the next or into another lesson's block.
constexpr qint64 firstQuestionNumber = 501;
constexpr qint64 firstChapterNumber = 901;

// A clip of the lesson at both resolutions, with its still.
Json videoData(const Json &entry, const std::string &media)
{
    Json data = Json::object();
    const std::string src = entry.value("src", "");
    // The two sites match the "/media/sd/" and "/media/hd/" routes of registerLessons, and the
    // same file name in `src` is used with both.
    data["site"] = media + "/sd/";
    data["site_hd"] = media + "/hd/";
    data["src"] = src;
    // The still has the clip's name with another ending: "a.mp4" gives "a.jpg". A name without a
    // dot is kept whole, since rfind then returns npos.
    data["cover"] = media + "/stills/" + src.substr(0, src.rfind('.')) + ".jpg";
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        // The remaining fields of the entry are passed through, but they cannot replace the
        // addresses worked out above.
        if (!data.contains(it.key()))
            data[it.key()] = it.value();
    }
    return data;
}

Json question(const Json &source, const std::string &id, const std::string &media,
              const QHash<QString, int> &marks)
{
    Json q = Json::object();
    q["question_id"] = id;
    for (auto it = source.begin(); it != source.end(); ++it) {
        if (it.key() == "question_video") {
            Json videos = Json::array();
            for (const Json &video : it.value()) {
                Json entry = videoData(video, media);
                // The clips are rebuilt rather than copied, because the content holds only file
                // names and each clip must carry the id of its question.
                entry["question_id"] = id;
                videos.push_back(std::move(entry));
            }
            q["question_video"] = std::move(videos);
        } else {
            q[it.key()] = it.value();
        }
    }
    // value() gives 0 for a question without a mark, and 0 is never stored, so such a question
    // gets no status from here. This comes after the copying so that the student's mark wins over
    // a status in the content.
    if (const int mark = marks.value(json::qs(id)))
        q["status"] = mark;
    return q;
}

// "QuestionAnswer"'s parameters as the lesson page sends them.
bool isAnswerReport(const Json &param)
{
    // Must come first, as value() throws on anything but an object.
    if (!param.is_object())
        return false;
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    const Json &lesson = param.value("lesson_id", Json());
    const Json &id = param.value("id", Json());
    const Json &status = param.value("status", Json());
    // The id has to be decimal text because that is the form in which question() looks marks up.
    // Limiting the status to 1 or 2 keeps 0 free to mean "no mark".
    return lesson.is_number_integer() && id.is_string() && decimal.match(json::text(id)).hasMatch() &&
           (status == 1 || status == 2) && param.value("qtype", Json()).is_string() &&
           param.value("answer", Json()).is_string();
}

} // namespace

// Builds the reply anew for each request from the subject's template, so marks reported since the
// last one show up. Returns null when the lesson is unknown or its subject has no content.
Json DemoService::lesson(qint64 lessonId, const QString &mediaBase, const QHash<QString, int> &marks)
{
    std::optional<CourseLesson> course = homeLesson(lessonId);
    if (!course)
        course = courseLesson(lessonId);
    if (!course || !subjectLessons().contains(course->subjectId))
        return Json();
    // A copy, since fillIn writes this lesson's name over the placeholders and the template serves
    // other lessons too.
    Json source = subjectLessons().value(course->subjectId);
    const std::string media = json::str(mediaBase);
    fillIn(source, json::str(course->name), media);

    Json list = Json::array();
    // The counters run through the whole lesson and do not restart with a chapter, which keeps ids
    // unique within it. An id depends only on the lesson and the position, so the id a page was
    // given still finds its mark in a later reply.
    qint64 itemNumber = 0;
    qint64 questionNumber = 0;
    qint64 chapterNumber = 0;
    for (const Json &sourceChapter : source["chapters"]) {
        Json items = Json::array();
        qint64 chapterDuration = 0;
        // Each chapter in the content must have "knowledges": the chapter is const here, and
        // operator[] on a const object does not supply a missing key as value() does.
        for (const Json &sourceItem : sourceChapter["knowledges"]) {
            const qint64 id = contentId(lessonId, ++itemNumber);
            const std::string type = sourceItem.value("type", "");
            Json item = Json::object();
            item["id"] = id;
            item["name"] = sourceItem.value("name", "");
            item["type"] = type;
            item["duration"] = sourceItem.value("duration", 0);
            item["total_time_limit"] = sourceItem.value("total_time_limit", 0);
            item["is_exercise"] = false;
            if (sourceItem.contains("ai_enable")) {
                item["ai_enable"] = sourceItem["ai_enable"];
                // Here the item itself counts as a question, under its own id written as text.
                item["question_id"] = std::to_string(id);
            }
            // The shape of "data" depends on the type: one clip object for a video, an array of
            // questions for anything else.
            if (type == "video") {
                item["data"] = videoData(sourceItem.value("data", Json::object()), media);
            } else {
                Json questions = Json::array();
                for (const Json &q : sourceItem.value("data", Json::array()))
                    questions.push_back(question(
                        q, std::to_string(contentId(lessonId, firstQuestionNumber + questionNumber++)), media,
                        marks));
                item["data"] = std::move(questions);
            }
            // Has to be read before the item is moved into the list on the next line.
            chapterDuration += item["duration"].get<qint64>();
            items.push_back(std::move(item));
        }
        Json chapter = Json::object();
        chapter["id"] = contentId(lessonId, firstChapterNumber + chapterNumber++);
        chapter["name"] = sourceChapter.value("name", "");
        chapter["duration"] = chapterDuration;
        chapter["knowledges"] = std::move(items);
        list.push_back(std::move(chapter));
    }
    Json lesson = Json::object();
    lesson["id"] = lessonId;
    lesson["name"] = json::str(course->name);
    lesson["list"] = std::move(list);
    return lesson;
}

void demo::setLessonDelay(int ms)
{
    // A negative value counts as 0, so the sum with replyDelayMs never drops below replyDelayMs.
    lessonDelayMs = ms > 0 ? ms : 0;
}

void demo::setLessonFirstCallFails(bool fails)
{
    firstCallFails = fails;
}

void DemoService::registerLessons()
{
    _server.onFunc(QStringLiteral("lessonGet"), [this](const Json &param, FakeService::Exchange &exchange) {
        const QString func = QStringLiteral("lessonGet");
        const Json &id = param.is_object() ? param.value("id", Json()) : Json();
        if (!id.is_number_integer()) {
            exchange.replyJson(FakeService::functionError(func, 1000, "参数错误", token()));
            return;
        }
        // The earlier lessons are tried first, and null means the id is not one of them. Ask only
        // once per request: the call itself uses up a lesson's single failure.
        if (const Json earlier = demo::earlierLesson(id.get<qint64>(),
                                                     _server.baseUrl().toString() + QStringLiteral("/media"));
            !earlier.is_null()) {
            if (json::isErrorMap(earlier))
                exchange.replyJson(
                    FakeService::functionError(func, earlier["errno"], earlier["errmsg"], token()), 200,
                    replyDelayMs);
            else
                exchange.replyJson(FakeService::functionReply(func, earlier, token()), 200, replyDelayMs);
            return;
        }
        // With the setting on, the first request for an id gets error 1002 and the second goes on
        // to the lesson. The id is not looked up before that, so an unknown one also fails this
        // way first and only then with 1001.
        if (firstCallFails && !lessonsAsked().contains(id.get<qint64>())) {
            lessonsAsked().insert(id.get<qint64>());
            exchange.replyJson(FakeService::functionError(func, 1002, "服务繁忙，请稍后重试", token()), 200,
                               replyDelayMs + lessonDelayMs);
            return;
        }
        // An account without marks yet gets an empty table from value(), which leaves the
        // content's questions as they are.
        const Json data = lesson(id.get<qint64>(), _server.baseUrl().toString() + QStringLiteral("/media"),
                                 _marks.value(_signedInId));
        if (data.is_null())
            exchange.replyJson(FakeService::functionError(func, 1001, "课程不存在", token()));
        else
            exchange.replyJson(FakeService::functionReply(func, data, token()), 200,
                               replyDelayMs + lessonDelayMs);
    });

    // The student's own marks, kept for the account that signed in last.
    _server.onFunc(
        QStringLiteral("QuestionAnswer"), [this](const Json &param, FakeService::Exchange &exchange) {
            const QString func = QStringLiteral("QuestionAnswer");
            // The hook may be unset. When it returns true the request ends here, and no mark is
            // stored below.
            if (_practiceMarks && _practiceMarks(param, exchange))
                return;
            if (!isAnswerReport(param)) {
                exchange.replyJson(FakeService::functionError(func, 1000, "参数错误", token()));
                return;
            }
            // Reporting the same question again replaces its mark. The key is the id's text, as
            // question() expects it.
            _marks[_signedInId].insert(json::text(param["id"]), param["status"].get<int>());
            exchange.replyJson(FakeService::functionReply(func, Json::object(), token()), 200, replyDelayMs);
        });

    // The lessons' clips at both resolutions, their stills and the questions' figures. Names are
    // checked against a plain pattern, so no request reaches outside the folders.
    struct Folder
    {
        const char *prefix;
        const char *contentType;
    };
    for (const Folder folder :
         {Folder{"/media/sd/", "video/mp4"}, Folder{"/media/hd/", "video/mp4"},
          Folder{"/media/stills/", "image/jpeg"}, Folder{"/media/figures/", "image/png"}}) {
        // The folder is captured by value because the handler outlives the loop; its pointers are
        // to string literals, which last for the whole run.
        _server.onPath(QLatin1String(folder.prefix), [folder](const FakeService::Request &request,
                                                              FakeService::Exchange &exchange) {
            // Only one dot is allowed and no slash, so "a.mp4" passes while "../a.mp4" and
            // "sub/a.mp4" get the 404 below.
            static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+\\.(mp4|jpg|png)$"));
            const QString prefix = QLatin1String(folder.prefix);
            const QString name = request.path().mid(prefix.size());
            if (request.method != "GET" && request.method != "HEAD") {
                exchange.reply(405, "method not allowed\n", "text/plain");
                return;
            }
            // Cutting "/media" off the prefix leaves the folder: "/media/sd/" becomes "/sd/" under
            // the sample directory. Nothing is opened yet; the name is tested first in the
            // condition below, and only a matching one reaches open().
            QFile file(sampleMediaDir() + prefix.mid(int(qstrlen("/media"))) + name);
            if (!plainName.match(name).hasMatch() || !file.open(QIODevice::ReadOnly)) {
                exchange.reply(404, "not found (run scripts/make-sample-media)\n", "text/plain");
                return;
            }
            FakeService::Exchange::FileOptions options;
            options.contentType = folder.contentType;
            // The file is read whole on each request, so clips made while the service runs are
            // found without a restart.
            exchange.serveBytes(file.readAll(), options);
        });
    }
}
