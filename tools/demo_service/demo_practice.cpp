// The reinforcement practice: every course-list lesson's standard set and its personal sets
// (in memory, changed by generation and by marks), their questions from the subject's bank,
// their PDFs, print requests and reservations.
#include "tools/demo_service/demo_service.h"

#include "tools/demo_service/demo_content.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Keeps the demo's practice sets in memory and answers the requests that list, generate, open,
// print and mark them. A lesson's sets are made on first use from its place in the textbook, and
// later requests change that same state. Handlers find a set by lesson id, set id or PDF key
// through one shared store, then build JSON from it or have its PDF drawn. The sets stay on the
// service's thread: the PDF worker gets copies and posts its bytes back. Pointers to personal sets
// must not be kept across events, since generating a set moves the others.
constexpr int newSetSeconds = 20; // a new set has no questions and no PDF for this long
constexpr int maxPersonalSets = 5;

// Normal serves the drawn PDF, None gives no address and a 404, Html answers with a web page in
// place of the PDF, and Slow holds the reply back for 3 seconds.
enum class PdfKind { Normal, None, Html, Slow };

// The n-th id the service hands out, by turns a 10-digit one, one just above 2^40 and one
// just below 2^53: ids are whole numbers of any size, so every path meets large ones.
qint64 largeId(qint64 n)
{
    // For n = 0, 1 and 2 this gives 2171111011, 2^40 + 8 and 2^53 - 3. The last range counts down,
    // so its ids stay within what a double holds exactly. The value 0 is left to mark a standard
    // set.
    switch (n % 3) {
    case 0:
        return 2171111011LL + n;
    case 1:
        return (qint64(1) << 40) + 7 + n;
    default:
        return (qint64(1) << 53) - 1 - n;
    }
}

// `bankIndex` may exceed the bank's size: it is wrapped on lookup, so a long set repeats the
// questions of a short bank.
struct Question
{
    qint64 id;
    int bankIndex;
    int status; // 1 right, 2 wrong, 0 unmarked
};

// An invalid time means there is none: standard sets have no `created`, and a set has no
// `finished` until it is completed.
struct PracticeSet
{
    qint64 lessonId = 0;
    qint64 id = 0; // 0: the lesson's standard set
    std::optional<std::string> title;
    QDateTime created;
    QDateTime finished;
    std::vector<Question> questions;
    std::optional<qint64> shownScore; // a score the service holds without marks
    PdfKind pdf = PdfKind::Normal;

    bool standard() const { return id == 0; }
    QString key() const
    {
        return standard() ? QStringLiteral("standard-%1").arg(lessonId) : QStringLiteral("set-%1").arg(id);
    }
    bool isNew() const
    {
        // A standard set has no creation time and so is never new. For a generated set the answer
        // follows from the clock, so no timer has to clear a flag after the 20 seconds.
        return created.isValid() && created.secsTo(QDateTime::currentDateTime()) < newSetSeconds;
    }
    qint64 rights() const
    {
        return std::count_if(questions.begin(), questions.end(), [](auto &q) { return q.status == 1; });
    }
    qint64 wrongs() const
    {
        return std::count_if(questions.begin(), questions.end(), [](auto &q) { return q.status == 2; });
    }
    // As the application counts it: the share of all questions marked right.
    qint64 score() const
    {
        if (shownScore)
            return *shownScore;
        const auto n = qint64(questions.size());
        // Eleven right of 12 is 91.67 and gives 92; 2 of 3 gives 67. An empty set takes the first
        // branch (0 == 0) and scores 100, which keeps the division away from zero.
        return rights() == n ? 100 : qint64(std::round(100.0 / double(n) * double(rights())));
    }
    Json stat() const { return Json{{"score", score()}, {"rights", rights()}, {"wrongs", wrongs()}}; }
};

struct LessonPractice
{
    PracticeSet standard;
    std::vector<PracticeSet> personal; // newest first
};

QString timeText(const QDateTime &at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Everything the practice functions hold for the run.
class PracticeStore
{
public:
    explicit PracticeStore(FakeService &server) : _server(server)
    {
        // One thread, because the drawing code keeps its TeX engine per thread: a second thread
        // would have to load another.
        _pdfThread.setMaxThreadCount(1);
        // Keeps the idle thread alive. With Qt's default expiry it would end after 30 seconds
        // without work, and the loaded engine and its formula cache would go with it.
        _pdfThread.setExpiryTimeout(-1);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.port()); }
    QString picturesUrl() const { return base() + QStringLiteral("/pictures"); }

    // The lesson's practice, made on first use from its place in the textbook.
    LessonPractice *lesson(qint64 lessonId)
    {
        if (auto it = _lessons.find(lessonId); it != _lessons.end())
            return &it->second;
        const Json lessons = demo::textbookLessons(demo::textbookOfLesson(lessonId));
        // The last two digits of a lesson id are its place, counted from 1: an id ending in 04
        // gives k = 3. An id ending in 00, or a place past the textbook's end, has no practice.
        const int k = int(lessonId % 100) - 1;
        if (!lessons.is_array() || k < 0 || size_t(k) >= lessons.size())
            return nullptr;
        // A std::map does not move its entries, so the returned pointer stays good while other
        // lessons are added.
        return &(_lessons[lessonId] = makeLesson(lessonId, k));
    }

    // Looks only through lessons already made in this run, so a personal set's id is unknown until
    // its lesson has been asked for.
    PracticeSet *personalSet(qint64 id)
    {
        for (auto &[lessonId, practice] : _lessons) {
            for (PracticeSet &set : practice.personal) {
                if (set.id == id)
                    return &set;
            }
        }
        return nullptr;
    }

    // The set a PDF address names.
    PracticeSet *setByKey(const QString &key)
    {
        // Goes through lesson(), so a standard set's PDF opens even if the lesson was not listed
        // before. Digits that don't parse become 0, which names no lesson and no personal set.
        if (key.startsWith(QLatin1String("standard-"))) {
            LessonPractice *practice = lesson(key.mid(9).toLongLong());
            return practice ? &practice->standard : nullptr;
        }
        if (key.startsWith(QLatin1String("set-")))
            return personalSet(key.mid(4).toLongLong());
        return nullptr;
    }

    QString subjectOf(qint64 lessonId) const
    {
        return demo::textbookSubject(demo::textbookOfLesson(lessonId));
    }

    const Json &bankQuestion(const PracticeSet &set, const Question &q) const
    {
        const Json &bank = demo::questionBank(subjectOf(set.lessonId));
        // An empty bank is returned as it is, since a remainder by 0 is undefined. Otherwise the
        // index wraps: 23 in a bank of 20 gives question 3.
        return bank.empty() ? bank : bank[size_t(q.bankIndex) % bank.size()];
    }

    QString pdfUrl(const PracticeSet &set) const
    {
        // A new set has its address at once, although that address answers 404 until the set is no
        // longer new.
        return set.pdf == PdfKind::None
                   ? QString()
                   : base() + QStringLiteral("/pdf/") + set.key() + QStringLiteral(".pdf");
    }

    Json standardEntry(const PracticeSet &set) const
    {
        Json entry = Json::object();
        entry["amount"] = set.questions.size();
        entry["score"] = set.score();
        entry["rights"] = set.rights();
        entry["wrongs"] = set.wrongs();
        entry["finish_time"] = json::str(timeText(set.finished));
        entry["url"] = json::str(pdfUrl(set));
        return entry;
    }

    Json personalEntry(const PracticeSet &set) const
    {
        Json entry = Json::object();
        entry["id"] = set.id;
        // Sets made by "exerciseAdd" have no title, and then the key is left out instead of being
        // sent empty.
        if (set.title)
            entry["title"] = *set.title;
        entry["amount"] = set.questions.size();
        entry["create_time"] = json::str(timeText(set.created));
        entry["finish_time"] = json::str(timeText(set.finished));
        // Score and counts are nested here, while the standard entry holds them at its top level.
        entry["stat"] = set.stat();
        entry["difficulty"] = 2;
        entry["url"] = json::str(pdfUrl(set));
        return entry;
    }

    // A practice question as "exerciseAnswer" gives it, its pictures under `pictures`.
    Json answerQuestion(const PracticeSet &set, const Question &q, const QString &pictures) const
    {
        const Json &b = bankQuestion(set, q);
        auto html = [&](const char *key) {
            return json::str(demo::withPictures(json::shown(json::member(b, key)), pictures));
        };
        Json inner = Json::object();
        inner["caption"] = html("caption");
        if (json::member(b, "options").is_array()) {
            Json options = Json::array();
            for (const Json &o : b["options"])
                options.push_back(json::str(demo::withPictures(json::shown(o), pictures)));
            inner["options"] = options;
        }
        if (json::member(b, "children").is_array())
            inner["children"] = b["children"];
        Json content = Json::object();
        content["type"] = json::member(b, "type");
        content["solution"] = html("solution");
        if (json::has(b, "explains"))
            content["explains"] = html("explains");
        content["content"] = inner;
        Json question = Json::object();
        // Sent as text, and a marks report has to bring it back as text: `_practiceMarks` reads an
        // id of another type as 0.
        question["question_id"] = std::to_string(q.id);
        question["status"] = q.status;
        question["content"] = content;
        return question;
    }

    // The questions start unmarked and run on from `offset` in the bank. `created` is left
    // invalid, so the caller has to set it; without it the set would not count as new.
    PracticeSet newPersonal(qint64 lessonId, int amount, int offset)
    {
        PracticeSet set;
        set.lessonId = lessonId;
        set.id = largeId(_nextSet++);
        for (int n = 0; n < amount; ++n)
            set.questions.push_back({largeId(_nextQuestion++), offset + n, 0});
        return set;
    }

    // The PDF of a set, drawn once on the worker thread; `done` runs on the service's thread.
    void pdf(const PracticeSet &set, QObject *context, std::function<void(const QByteArray &)> done)
    {
        const QString key = set.key();
        // For a cached PDF, `done` runs before this call returns. Marks don't appear on the page,
        // so marking a question leaves the cached bytes valid; changing a set's title or questions
        // would not.
        if (_pdfs.contains(key)) {
            done(_pdfs.value(key));
            return;
        }
        // Copied here so that the worker doesn't touch the store, whose sets may change or move
        // while it draws. The pictures keep their placeholder, which the drawing code turns into
        // local images.
        Json questions = Json::array();
        for (const Question &q : set.questions)
            questions.push_back(answerQuestion(set, q, QStringLiteral("{{pictures}}")));
        const QString title = set.standard() ? QStringLiteral("强化练习")
                                             : QString::fromStdString(set.title.value_or("专属强化练习"));
        // The context may be gone when the drawing ends. The bytes are cached even so, and `done`
        // is skipped.
        QPointer<QObject> ctx(context);
        _pdfThread.start([this, key, title, questions, ctx, done] {
            const QByteArray bytes = demo::practicePdf(title, questions);
            QMetaObject::invokeMethod(
                &_server,
                [this, key, bytes, ctx, done] {
                    // Runs on the server's thread, like the lookup above, so the cache needs no
                    // lock.
                    _pdfs.insert(key, bytes);
                    if (ctx)
                        done(bytes);
                },
                Qt::QueuedConnection);
        });
    }

private:
    // Each lesson of a textbook shows one state of the cards, by its place.
    LessonPractice makeLesson(qint64 lessonId, int k)
    {
        const QDateTime now = QDateTime::currentDateTime();
        LessonPractice p;
        p.standard.lessonId = lessonId;
        // `marks` covers the first questions and the rest stay at 0. The questions start at 3 * k
        // in the bank, so the third lesson (k = 2) would begin at index 6.
        auto standard = [&](int amount, std::vector<int> marks) {
            for (int n = 0; n < amount; ++n)
                p.standard.questions.push_back(
                    {largeId(_nextQuestion++), k * 3 + n, n < int(marks.size()) ? marks[size_t(n)] : 0});
        };
        auto personal = [&](int amount, std::vector<int> marks, qint64 daysAgo) {
            PracticeSet set = newPersonal(lessonId, amount, k * 5 + int(p.personal.size()) * 3 + 1);
            for (size_t n = 0; n < marks.size() && n < set.questions.size(); ++n)
                set.questions[n].status = marks[n];
            // Days in the past, so a prepared set is beyond the 20 seconds of a new one and its
            // questions can be read from the start.
            set.created = now.addSecs(-daysAgo * 24 * 3600 - 3600);
            return set;
        };
        switch (k) {
        case 0: {
            standard(12, {1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1}); // 92
            p.standard.finished = now.addDays(-3);
            // Two right of 8 gives 25, and the five unmarked questions leave the set unfinished.
            PracticeSet titled = personal(8, {1, 1, 2}, 2);
            titled.title = "期中冲刺专属练习";
            PracticeSet done = personal(3, {1, 1, 2}, 4); // 67
            done.title = "易错题专项突破";
            done.finished = now.addDays(-3);
            PracticeSet old = personal(6, {}, 8);
            old.pdf = PdfKind::None;
            // Listed by age, 2, 4 and 8 days, to keep the newest first; "exerciseAdd" relies on
            // this order when it inserts at the front.
            p.personal = {titled, done, old};
            break;
        }
        case 1:
            standard(10, {}); // not answered yet, no personal set
            p.standard.pdf = PdfKind::Slow;
            break;
        case 2: {
            // No standard set to list; one personal set at 45 whose address is a web page.
            PracticeSet set = personal(11, {1, 2, 1, 1, 2, 1, 0, 1, 2}, 1);
            set.title = "课后巩固练习";
            set.pdf = PdfKind::Html;
            p.personal = {set};
            break;
        }
        case 3:
            standard(8, {});
            p.standard.shownScore = 90; // a score without marks
            break;
        case 4:
            // A long set, barely begun: 2 right of 50 gives 4.
            standard(50, {1, 2, 0, 1});
            break;
        default:
            standard(6, {});
            break;
        }
        return p;
    }

    FakeService &_server;
    std::map<qint64, LessonPractice> _lessons;
    // Sets and questions are counted apart, so a set and a question can bear the same id. They are
    // looked up in separate places.
    qint64 _nextSet = 0;
    qint64 _nextQuestion = 1;
    QThreadPool _pdfThread;
    QHash<QString, QByteArray> _pdfs;
};

Json lessonEntry(const Json &lesson)
{
    return Json{{"id", lesson["id"]}, {"name", lesson["name"]}};
}

bool isOpen(const Json &lesson)
{
    // A status of 0 closes a lesson; another value leaves it open.
    return !json::isNumber(json::member(lesson, "status"), 0);
}

} // namespace

void DemoService::registerPractice()
{
    // The handlers that use the store capture this pointer by value, so it lives as long as they
    // do.
    auto store = std::make_shared<PracticeStore>(_server);
    auto fail = [](FakeService::Exchange &x, const QString &func, int errorNumber, const std::string &message,
                   int delayMs = 300) {
        x.replyJson(FakeService::functionError(func, errorNumber, message, token()), 200, delayMs);
    };
    auto answer = [](FakeService::Exchange &x, const QString &func, const Json &data, int delayMs = 300) {
        x.replyJson(FakeService::functionReply(func, data, token()), 200, delayMs);
    };

    _server.onPath(QStringLiteral("/pictures/"), [](const FakeService::Request &r, FakeService::Exchange &x) {
        // Section 0 is the empty text before the first slash, so "/pictures/a.png" gives "a.png".
        const QString name = r.path().section(u'/', 2);
        QFile file(demo::picturesDir() + u'/' + name);
        if (name.contains(QLatin1String("..")) || !file.open(QIODevice::ReadOnly))
            x.reply(404, "not found\n", "text/plain");
        else
            x.reply(200, file.readAll(), "image/png");
    });

    _server.onFunc(QStringLiteral("exclusiveExerciseList"), [=](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("exclusiveExerciseList");
        if (demo::failsNow(func))
            return fail(x, func, 500, "服务繁忙，请稍后再试");
        const auto textbookId = json::integer(json::member(param, "id"));
        const Json lessons = textbookId ? demo::textbookLessons(*textbookId) : Json();
        if (!lessons.is_array())
            return fail(x, func, 1001, "未找到该教材");
        const auto asked = json::integer(json::member(param, "lesson_id"));
        Json chosen;
        Json list = Json::array();
        for (const Json &lesson : lessons) {
            list.push_back(lessonEntry(lesson));
            // Closed lessons are listed too, and one asked for by its id is chosen although it is
            // closed.
            if (asked && lesson["id"] == *asked)
                chosen = lesson;
        }
        // No lesson asked for (or not one of this textbook's): the first open one.
        if (chosen.is_null()) {
            for (const Json &lesson : lessons) {
                if (isOpen(lesson)) {
                    chosen = lesson;
                    break;
                }
            }
        }
        Json data = Json::object();
        data["lessons"] = list;
        // With no lesson asked for and none open, the reply holds the list alone, without
        // "lesson_id", "standard" and "questions".
        if (chosen.is_null())
            return answer(x, func, data);
        const qint64 lessonId = chosen["id"].get<qint64>();
        LessonPractice *practice = store->lesson(lessonId);
        data["lesson_id"] = lessonId;
        data["standard"] = store->standardEntry(practice->standard);
        Json sets = Json::array();
        for (const PracticeSet &set : practice->personal)
            sets.push_back(store->personalEntry(set));
        data["questions"] = sets;
        answer(x, func, data);
    });

    _server.onFunc(QStringLiteral("exerciseAdd"), [=, this](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("exerciseAdd");
        // Refusals wait as long as a success does.
        constexpr int delay = 1500;
        const auto lessonId = json::integer(json::member(param, "id"));
        LessonPractice *practice = lessonId ? store->lesson(*lessonId) : nullptr;
        if (!practice)
            return fail(x, func, 1001, "未找到该课程", delay);
        const Json lessons = demo::textbookLessons(demo::textbookOfLesson(*lessonId));
        // The index is in range because store->lesson() has just found this place in the same
        // textbook's list.
        if (!isOpen(lessons[size_t(*lessonId % 100 - 1)]))
            return fail(x, func, 1002, "本讲暂未开放，暂不能生成专属练习", delay);
        // The prepared sets count as well: the first lesson starts with 3 and so has room for 2
        // more.
        if (practice->personal.size() >= size_t(maxPersonalSets))
            return fail(x, func, 1003, "每讲最多生成5套专属强化练习", delay);
        // The set is made when the service answers, as if generating took that long.
        QPointer<FakeService::Exchange> exchange(&x);
        const qint64 lesson = *lessonId;
        // Tied to the server and not to the exchange, so the set is made even when the client has
        // gone; the reply alone is then skipped.
        QTimer::singleShot(delay, &_server, [=] {
            LessonPractice *held = store->lesson(lesson);
            // The count is read now, as other sets may have been added during the delay. With 3
            // sets held the offset is 3 * 4 + 2 = 14, so the questions are 14 to 23 of the bank.
            PracticeSet set = store->newPersonal(lesson, 10, int(held->personal.size()) * 4 + 2);
            // Starts the 20 seconds in which the set shows no questions, its PDF answers 404 and
            // printing is refused.
            set.created = QDateTime::currentDateTime();
            const qint64 id = set.id;
            // Inserting at the front moves the other sets, so a PracticeSet pointer into this
            // vector taken earlier is no longer valid.
            held->personal.insert(held->personal.begin(), std::move(set));
            // No further delay, since the timer has already waited.
            if (exchange)
                answer(*exchange, func, Json{{"id", id}}, 0);
        });
    });

    _server.onPath(QStringLiteral("/pdf/"), [store](const FakeService::Request &r, FakeService::Exchange &x) {
        // "/pdf/set-42.pdf" first gives "set-42.pdf", then "set-42", the form that
        // PracticeSet::key() writes.
        const QString key = r.path().section(u'/', 2).section(u'.', 0, 0);
        PracticeSet *set = store->setByKey(key);
        if (!set || set->pdf == PdfKind::None || set->isNew()) {
            x.reply(404, "<html><body>404 Not Found</body></html>", "text/html");
            return;
        }
        if (set->pdf == PdfKind::Html) {
            x.reply(200, "<!DOCTYPE html><html><body><h1>练习正在排版</h1></body></html>",
                    "text/html; charset=utf-8");
            return;
        }
        // Added after the drawing, so a cached PDF is held back as well.
        const int delay = set->pdf == PdfKind::Slow ? 3000 : 0;
        QPointer<FakeService::Exchange> exchange(&x);
        // The callback may run at once or after the drawing, when the client may have gone; hence
        // the guarded pointer.
        store->pdf(*set, &x, [exchange, delay](const QByteArray &bytes) {
            if (exchange)
                exchange->reply(200, bytes, "application/pdf", {}, delay);
        });
    });

    // Print requests: the standard set by its lesson, a personal set by its id.
    auto printRefusal = [store](const PracticeSet *set, qint64 lessonId) -> std::optional<std::string> {
        // Has to be tested first, as the later checks read the set. An empty result at the end
        // means that the print is accepted.
        if (!set)
            return "未找到该练习";
        // Refuses the fourth lesson of a textbook, whose id ends in 04, for its standard and
        // personal sets alike.
        if (lessonId % 100 == 4)
            return "本讲练习正在更新，暂不能打印";
        // None and Html have no PDF to print; a Slow one exists and is accepted.
        if (set->pdf != PdfKind::Normal && set->pdf != PdfKind::Slow)
            return "该练习的PDF还没有生成，请稍后再试";
        if (set->isNew())
            return "该练习的PDF还没有生成，请稍后再试";
        return std::nullopt;
    };
    _server.onFunc(QStringLiteral("printApply"), [=](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("printApply");
        const auto lessonId = json::integer(json::member(param, "id"));
        // "id" is the lesson's here, while "exercisePrint" takes the id of a personal set.
        if (!lessonId || json::text(json::member(param, "types")) != QLatin1String("standard"))
            return fail(x, func, 1000, "打印参数错误");
        LessonPractice *practice = store->lesson(*lessonId);
        if (const auto refusal = printRefusal(practice ? &practice->standard : nullptr, *lessonId))
            return fail(x, func, 1, *refusal);
        answer(x, func, Json::object());
    });
    _server.onFunc(QStringLiteral("exercisePrint"), [=](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("exercisePrint");
        const auto id = json::integer(json::member(param, "id"));
        const PracticeSet *set = id ? store->personalSet(*id) : nullptr;
        // The 0 stands in when no set was found; the null set is refused before the lesson id is
        // looked at.
        if (const auto refusal = printRefusal(set, set ? set->lessonId : 0))
            return fail(x, func, 1, *refusal);
        answer(x, func, Json::object());
    });
    // A practice's questions with the student's marks, and its result.
    _server.onFunc(QStringLiteral("exerciseAnswer"), [=](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("exerciseAnswer");
        const auto id = json::integer(json::member(param, "id"));
        const auto type = json::integer(json::member(param, "type"));
        const PracticeSet *set = nullptr;
        // "id" names the lesson for type 1 and the personal set for type 2. Another type finds no
        // set and is refused.
        if (id && type == 1) {
            LessonPractice *practice = store->lesson(*id);
            set = practice ? &practice->standard : nullptr;
        } else if (id && type == 2) {
            set = store->personalSet(*id);
        }
        if (!set)
            return fail(x, func, 1001, "未找到该练习");
        Json questions = Json::array();
        // A set still being generated has no questions yet.
        if (!set->isNew()) {
            for (const Question &q : set->questions)
                questions.push_back(store->answerQuestion(*set, q, store->picturesUrl()));
        }
        Json data = Json::object();
        data["questions"] = questions;
        // Zeros, to agree with the empty question list of a new set.
        data["stat"] = set->isNew() ? Json{{"score", 0}, {"rights", 0}, {"wrongs", 0}} : set->stat();
        answer(x, func, data);
    });

    // The marks of practice questions; the lesson's own reports go to the lesson's handler.
    _practiceMarks = [=](const Json &param, FakeService::Exchange &x) {
        // Returning true means that a reply was sent, be it an answer or a refusal. False leaves
        // the exchange untouched for the lesson's handler, so nothing may be sent on those paths.
        const QString func = QStringLiteral("QuestionAnswer");
        const QString qtype = json::text(json::member(param, "qtype"));
        const bool standard = qtype == QStringLiteral("强化练习");
        if (!standard && qtype != QStringLiteral("突破练习"))
            return false;
        const auto lessonId = json::integer(json::member(param, "lesson_id"));
        const Json &id = json::member(param, "id");
        const Json &status = json::member(param, "status");
        // An id that isn't text becomes 0, which matches no question, so the report is passed on.
        const qint64 questionId = id.is_string() ? json::text(id).toLongLong() : 0;
        // A lesson item may bear a practice's name: a report is the practice's only when its
        // question is in one of the lesson's sets (their ids never meet the lesson's own).
        LessonPractice *practice = lessonId ? store->lesson(*lessonId) : nullptr;
        // These pointers hold for this call, during which no set is added.
        std::vector<PracticeSet *> sets;
        if (practice && standard)
            sets.push_back(&practice->standard);
        else if (practice)
            for (PracticeSet &set : practice->personal)
                sets.push_back(&set);
        for (PracticeSet *set : sets) {
            for (Question &q : set->questions) {
                if (q.id != questionId)
                    continue;
                if (!json::isNumber(status, 1) && !json::isNumber(status, 2)) {
                    fail(x, func, 1000, "参数错误", 200);
                    return true;
                }
                // Just 1 or 2 gets this far, so going through double loses nothing.
                q.status = int(status.get<double>());
                // Counted again as the application counts it.
                set->shownScore.reset();
                const bool allMarked = std::all_of(set->questions.begin(), set->questions.end(),
                                                   [](auto &m) { return m.status != 0; });
                // The finish time is set once, by the mark that completes the set; marking a
                // question again later keeps it.
                if (allMarked && !set->finished.isValid())
                    set->finished = QDateTime::currentDateTime();
                answer(x, func, Json::object(), 200);
                return true;
            }
        }
        return false;
    };

    _server.onFunc(QStringLiteral("exerciseCachePrint"), [=](const Json &, FakeService::Exchange &x) {
        // Only logged, as every request is: the reservation is kept by the management system.
        answer(x, QStringLiteral("exerciseCachePrint"), Json::object());
    });
}
