// The course list's functions: "lessonList" for the nine subject tiles of the home page,
// each with its textbooks chosen by version, grade, term and class type, and "PrintApply".
#include "tools/demo_service/demo_service.h"

#include "tools/demo_service/demo_content.h"

#include <array>
#include <optional>
#include <vector>

namespace {

// Resolves a request's option ids to positions in fixed tables, packs those positions into a
// textbook id, and derives the textbook's lessons from them. No lesson is stored: lessonsOf()
// builds the same list again from the same Textbook, so a later request needs just an id. A lesson
// id divided by 100 gives the textbook id, which textbookById() decodes, and the remainder gives
// the lesson's place. Table order is therefore part of the id format, and moving a tile or an
// option changes which lessons existing ids mean.
struct Option
{
    int id;
    const char *name;
    int cnt; // 0: not open yet
};

struct Tile
{
    // Needed together with subjectId to find a tile, since subject ids repeat: mathematics is 2 in
    // both section 20 and section 30.
    int sectionId;
    int subjectId;
    const char *caption;   // the home tile's caption
    const char *shortName; // in the textbook's title, and the "subject" of the reply
    // Versions and grades each need at least one option with a nonzero cnt, because lessonList()
    // uses the result of choose() as an index without checking it. A list can hold at most ten
    // options, as its index takes one decimal digit of the textbook id.
    std::vector<Option> versions;
    std::vector<Option> grades;
    // Empty when the tile has no class types; its textbooks then carry type -1. Otherwise at least
    // one must be open, as for versions and grades.
    std::vector<Option> types;
    // Must not be empty: lessonsOf() takes an index modulo its size.
    std::vector<const char *> topics;
    std::array<const char *, 5> knowledges;
    // Matched against the grade's name, so it must be spelled exactly as in grades.
    const char *closedGrade = nullptr; // a grade whose lessons are all still closed
    bool namesLesson = true;           // the reply names the current lesson ("id")
};

// Index 0 is treated as the autumn term elsewhere: it gives September dates and the first-volume
// title, index 1 March dates and the second volume.
const std::vector<Option> terms{{1, "上学期", 8}, {2, "下学期", 8}};
const std::vector<Option> juniorGrades{{7, "七年级", 16}, {8, "八年级", 16}, {9, "九年级", 16}};
const std::vector<Option> seniorGrades{{10, "高一", 16}, {11, "高二", 16}, {12, "高三", 0}};
const std::vector<Option> classTypes{{1, "同步班", 8}, {2, "培优班", 8}, {3, "冲刺班", 0}};

// A tile's position is the leading digit of its textbook ids, so new tiles belong at the end, and
// ten is the limit.
const std::vector<Tile> &tiles()
{
    static const std::vector<Tile> list{
        {20,
         2,
         "初中数学",
         "数学",
         {{101, "人教版", 24}, {102, "北师大版", 24}, {103, "苏科版", 0}},
         juniorGrades,
         classTypes,
         {"有理数",
          "整式的加减",
          "一元一次方程",
          "几何图形初步",
          "相交线与平行线",
          "实数",
          "平面直角坐标系",
          "二元一次方程组",
          "不等式与不等式组",
          "数据的收集、整理与描述",
          "三角形",
          "全等三角形",
          "轴对称",
          "整式的乘法与因式分解",
          "分式",
          "二次根式",
          "勾股定理",
          "平行四边形",
          "一次函数",
          "二次函数",
          "旋转",
          "圆",
          "相似",
          "锐角三角函数"},
         {"概念辨析", "运算技巧", "典型例题", "综合应用", "易错点"}},
        {20,
         4,
         "初中物理",
         "物理",
         {{101, "人教版", 16}, {104, "沪科版", 16}, {105, "教科版", 0}},
         {{8, "八年级", 16}, {9, "九年级", 16}},
         classTypes,
         {"机械运动",     "声现象",
          "物态变化",     "光现象",
          "透镜及其应用", "质量与密度",
          "力",           "运动和力",
          "压强",         "浮力",
          "功和机械能",   "简单机械",
          "内能",         "内能的利用",
          "电流和电路",   "电压 电阻",
          "欧姆定律",     "电功率",
          "生活用电",     "电与磁",
          "信息的传递",   "能源与可持续发展"},
         {"现象观察", "规律理解", "实验探究", "计算应用", "易错点"}},
        {20,
         5,
         "初中化学",
         "化学",
         {{101, "人教版", 16}, {110, "沪教版", 16}},
         {{8, "八年级", 0}, {9, "九年级", 16}},
         classTypes,
         {"走进化学世界", "我们周围的空气", "物质构成的奥秘", "自然界的水", "化学方程式", "碳和碳的氧化物",
          "燃料及其利用", "金属和金属材料", "溶液", "酸和碱", "盐 化肥", "化学与生活", "氧气的实验室制取",
          "二氧化碳的实验室制取", "质量守恒定律", "化学式与化合价"},
         {"物质性质", "化学用语", "实验操作", "计算题型", "易错点"}},
        {20,
         3,
         "初中英语",
         "英语",
         {{101, "人教版", 16}, {106, "外研版", 16}, {107, "译林版", 0}},
         juniorGrades,
         classTypes,
         {"Unit 1 My name's Gina.", "Unit 2 This is my sister.", "Unit 3 Is this your pencil?",
          "Unit 4 Where's my schoolbag?", "Unit 5 Do you have a soccer ball?", "Unit 6 Do you like bananas?",
          "Unit 7 How much are these socks?", "Unit 8 When is your birthday?",
          "Unit 1 Can you play the guitar?", "Unit 2 What time do you go to school?",
          "Unit 3 How do you get to school?", "Unit 4 Don't eat in class.", "Unit 5 Why do you like pandas?",
          "Unit 6 I'm watching TV.", "Unit 7 It's raining!", "Unit 8 Is there a post office near here?"},
         {"词汇", "语法", "听说", "阅读", "写作"}},
        {20,
         9,
         "初中科学",
         "科学",
         {{108, "浙教版", 16}, {109, "华师大版", 0}},
         juniorGrades,
         {},
         {"科学入门", "观察生物", "物质的特性", "地球与宇宙", "运动和力", "压强", "水和水的溶液",
          "天气与气候", "生命活动的调节", "电路探秘", "微粒的模型与符号", "植物与土壤", "空气与生命",
          "物质的转化", "能量的转化与守恒", "演化的自然"},
         {"概念理解", "实验探究", "模型建构", "综合应用", "易错点"},
         "九年级",
         false},
        {30,
         2,
         "高中数学",
         "数学",
         {{101, "人教A版", 18}, {102, "北师大版", 18}, {111, "苏教版", 0}},
         seniorGrades,
         classTypes,
         {"集合与常用逻辑用语", "一元二次函数、方程和不等式", "函数的概念与性质", "指数函数与对数函数",
          "三角函数", "平面向量及其应用", "复数", "立体几何初步", "统计", "概率", "空间向量与立体几何",
          "直线和圆的方程", "圆锥曲线的方程", "数列", "一元函数的导数及其应用", "计数原理",
          "随机变量及其分布", "成对数据的统计分析"},
         {"概念辨析", "方法技巧", "典型例题", "综合应用", "易错点"}},
        {30,
         4,
         "高中物理",
         "物理",
         {{101, "人教版", 18}, {105, "教科版", 18}, {112, "鲁科版", 0}},
         seniorGrades,
         classTypes,
         {"运动的描述", "匀变速直线运动的研究", "相互作用——力", "运动和力的关系", "抛体运动", "圆周运动",
          "万有引力与宇宙航行", "机械能守恒定律", "静电场及其应用", "电路及其应用", "电能 能量守恒定律",
          "电磁感应与电磁波初步", "动量守恒定律", "机械振动", "机械波", "光", "交变电流", "热力学定律"},
         {"物理观念", "模型建构", "实验探究", "计算应用", "易错点"}},
        {30,
         5,
         "高中化学",
         "化学",
         {{101, "人教版", 16}, {113, "鲁科版", 16}},
         seniorGrades,
         classTypes,
         {"物质及其变化", "海水中的重要元素——钠和氯", "铁 金属材料", "物质结构 元素周期律",
          "化工生产中的重要非金属元素", "化学反应与能量", "有机化合物", "化学反应速率与化学平衡",
          "水溶液中的离子反应与平衡", "化学反应与电能", "原子结构与性质", "分子结构与性质", "晶体结构与性质",
          "烃", "烃的衍生物", "生物大分子"},
         {"宏观辨识", "微观探析", "变化观念", "实验探究", "易错点"}},
        {30,
         3,
         "高中英语",
         "英语",
         {{101, "人教版", 16}, {106, "外研版", 16}},
         seniorGrades,
         classTypes,
         {"Unit 1 Teenage Life", "Unit 2 Travelling Around", "Unit 3 Sports and Fitness",
          "Unit 4 Natural Disasters", "Unit 5 Languages Around the World", "Unit 1 Cultural Heritage",
          "Unit 2 Wildlife Protection", "Unit 3 The Internet", "Unit 4 History and Traditions",
          "Unit 5 Music", "Unit 1 Festivals and Celebrations", "Unit 2 Morals and Virtues",
          "Unit 3 Diverse Cultures", "Unit 4 Space Exploration", "Unit 5 Poems",
          "Unit 1 Science and Scientists"},
         {"词汇", "语法", "阅读", "写作", "听说"}},
    };
    return list;
}

// How the eight lessons of every textbook stand: open ones with scores in every band, one
// neither open nor closed, and two closed, one of them with a tip.
struct LessonPattern
{
    // 1 is open, the one value that printRefusal() and courseLesson() accept; 0 is closed and 2 is
    // neither.
    int status;
    const char *tip; // nullptr: no "tip"
    int score;
    int exerciseScore;
    int errors;
    // Its length decides how many knowledge points the lesson lists.
    std::vector<int> knowledgeStates;
    // Written by hand, not computed. In the table it equals the number of states of 2 or more: {3,
    // 2, 1, 0} goes with 2.
    int done;
    bool isExercise;
};

// The position here is the lesson's place less one, and revisedLesson refers to it, so reordering
// moves the lesson whose prints are refused. A place has two digits in a lesson id, which caps the
// list at 99.
const std::vector<LessonPattern> &patterns()
{
    static const std::vector<LessonPattern> list{
        {1, nullptr, 95, 92, 0, {3, 3, 3}, 3, true},
        {1, nullptr, 86, 61, 3, {3, 2, 1, 0}, 2, true},
        {1, nullptr, 60, 45, 7, {2, 1, 1, 0, 0}, 1, false},
        {1, nullptr, 0, 0, 0, {0, 0, 0, 0}, 0, true},
        {1, nullptr, 72, 0, 1, {3, 2}, 2, false},
        {2, "本讲为直播回放，请在平板端观看", 0, 0, 0, {0, 0, 0}, 0, false},
        {0, "本讲将于下周一开放", 0, 0, 0, {0, 0, 0}, 0, true},
        {0, nullptr, 0, 0, 0, {}, 0, false},
    };
    return list;
}

// The lesson whose materials are being revised: its print requests are refused.
constexpr int revisedLesson = 4;

struct Textbook
{
    int tile;
    int version, grade, term, type; // indexes into the tile's lists; type -1 when it has none
    qint64 id() const
    {
        // One decimal digit per index: tile 1, version 0, grade 1, term 1, type 1 add 10111 to the
        // base. The digit 9 stands for no class type, so a real type index must stay below 9.
        return demo::textbookIdBase + tile * 10000 + version * 1000 + grade * 100 + term * 10 +
               (type < 0 ? 9 : type);
    }
};

// The inverse of Textbook::id(). It checks that the indexes exist, not that the options are open,
// so callers can index the tile's lists with the result directly.
std::optional<Textbook> textbookById(qint64 id)
{
    const qint64 digits = id - demo::textbookIdBase;
    if (digits < 0 || digits >= 100000)
        return std::nullopt;
    // 10111 splits into tile 1, version 0, grade 1, term 1, type 1.
    Textbook t{int(digits / 10000 % 10), int(digits / 1000 % 10), int(digits / 100 % 10),
               int(digits / 10 % 10), int(digits % 10)};
    if (t.type == 9)
        t.type = -1;
    // Has to come before the tile is looked up, since the remaining limits are read from that
    // tile.
    if (size_t(t.tile) >= tiles().size())
        return std::nullopt;
    const Tile &tile = tiles()[size_t(t.tile)];
    // The type digit must agree with the tile: one with class types refuses 9, and one without
    // refuses everything else. This way a textbook has a single valid id.
    if (size_t(t.version) >= tile.versions.size() || size_t(t.grade) >= tile.grades.size() ||
        size_t(t.term) >= terms.size() || (t.type >= 0 && size_t(t.type) >= tile.types.size()) ||
        (t.type < 0 && !tile.types.empty()))
        return std::nullopt;
    return t;
}

// The index of the option with the asked id when it is open, else of the first open one.
int choose(const std::vector<Option> &options, const Json &asked)
{
    // Stays -1 when no option is open, the empty list included.
    int first = -1;
    for (size_t i = 0; i < options.size(); ++i) {
        // Skipping before the ids are compared makes a request for a closed option fall back to
        // the first open one. For junior chemistry, asking for grade 8 (cnt 0) gives index 1,
        // grade 9.
        if (options[i].cnt == 0)
            continue;
        if (first < 0)
            first = int(i);
        if (asked.is_number_integer() && asked.get<qint64>() == options[i].id)
            return int(i);
    }
    return first;
}

// Closed options are listed too, recognisable by their cnt of 0.
Json optionsJson(const std::vector<Option> &options)
{
    Json list = Json::array();
    for (const Option &o : options)
        list.push_back({{"id", o.id}, {"name", o.name}, {"cnt", o.cnt}});
    return list;
}

bool isEmptyTextbook(const Tile &tile, const Textbook &t)
{
    // The last term of senior high English has no lessons yet.
    return tile.sectionId == 30 && tile.subjectId == 3 && t.grade == 1 && t.term == 1;
}

// Expects indexes that are in range, as textbookById() and lessonList() supply them. An empty
// array means a valid textbook without lessons.
Json lessonsOf(const Textbook &t)
{
    const Tile &tile = tiles()[size_t(t.tile)];
    Json lessons = Json::array();
    if (isEmptyTextbook(tile, t))
        return lessons;
    // Compared as text, because comparing the two char pointers would compare addresses.
    const bool allClosed = tile.closedGrade && QString::fromUtf8(tile.grades[size_t(t.grade)].name) ==
                                                   QString::fromUtf8(tile.closedGrade);
    // The first textbook of junior high physics opens with two lessons still closed.
    const bool startsClosed = tile.sectionId == 20 && tile.subjectId == 4 && t.grade == 0 && t.term == 0;
    // Each term moves four topics on and each version one more. Grade 1, term 1, version 0 gives
    // (2 + 1) * 4 = 12, so its eight lessons take topics 12 to 19, and neighbouring terms share
    // four of them.
    const int start = (t.grade * 2 + t.term) * 4 + t.version;
    // The stronger classes are marked harder: scores five points lower per class step.
    const int penalty = t.type > 0 ? 5 * t.type : 0;
    for (size_t k = 0; k < patterns().size(); ++k) {
        const LessonPattern &p = patterns()[k];
        // Places count from 1, so the readers of lesson ids take id % 100 - 1 to get back to k.
        const qint64 id = t.id() * 100 + qint64(k) + 1;
        Json knowledges = Json::array();
        for (size_t i = 0; i < p.knowledgeStates.size(); ++i)
            knowledges.push_back(
                {{"name", tile.knowledges[i % tile.knowledges.size()]}, {"status", p.knowledgeStates[i]}});
        // A score of 0 stays 0, and any other is kept at 1 or more so that the penalty cannot turn
        // it into 0. With type 1, 95 becomes 90.
        auto lowered = [penalty](int score) { return score > 0 ? std::max(1, score - penalty) : 0; };
        Json lesson = Json::object();
        lesson["id"] = id;
        lesson["no"] = "第" + std::to_string(k + 1) + "讲";
        // Wraps round to the first topic when the start lies near the end of a shorter list.
        lesson["name"] = tile.topics[(size_t(start) + k) % tile.topics.size()];
        // Lessons are three days apart, from the 3rd to the 24th for eight patterns; from an
        // eleventh pattern on, the day would pass the end of the month.
        lesson["day"] = std::to_string(t.term == 0 ? 9 : 3) + "月" + std::to_string(3 + int(k) * 3) + "日";
        lesson["knowledges"] = knowledges;
        lesson["knowledges_done"] = p.done;
        lesson["score"] = lowered(p.score);
        lesson["exercise_score"] = lowered(p.exerciseScore);
        lesson["error_question"] = p.errors;
        const bool closedAtStart = startsClosed && k < 2;
        // Closing a lesson changes its status and tip alone; scores, errors and knowledge states
        // remain those of the pattern.
        lesson["status"] = allClosed || closedAtStart ? 0 : p.status;
        // The grade-wide tip wins over the others, and a lesson with no tip gets no "tip" key at
        // all.
        if (allClosed)
            lesson["tip"] = "本学期课程尚未开放";
        else if (closedAtStart)
            lesson["tip"] = "本讲将于下周开放";
        else if (p.tip)
            lesson["tip"] = p.tip;
        lesson["is_exercise"] = p.isExercise;
        lessons.push_back(std::move(lesson));
    }
    return lessons;
}

// Has three results that the handler tells apart: null for bad parameters, an object with
// "unknown" for a section and subject without a tile, and otherwise the reply's data.
Json lessonList(const Json &param)
{
    // All six are required, even "type_id" for a tile without class types, where its value is then
    // ignored.
    for (const char *key : {"section_id", "subject_id", "version_id", "grade_id", "term_id", "type_id"}) {
        if (!param.contains(key) || !param[key].is_number_integer())
            return Json();
    }
    const qint64 section = param["section_id"].get<qint64>();
    const qint64 subject = param["subject_id"].get<qint64>();
    int index = -1;
    for (size_t i = 0; i < tiles().size(); ++i) {
        if (tiles()[i].sectionId == section && tiles()[i].subjectId == subject)
            index = int(i);
    }
    if (index < 0)
        return Json::object({{"unknown", true}});
    const Tile &tile = tiles()[size_t(index)];
    // An unknown or closed id is no error here: choose() replaces it with an open option.
    Textbook t{index, choose(tile.versions, param["version_id"]), choose(tile.grades, param["grade_id"]),
               choose(terms, param["term_id"]),
               tile.types.empty() ? -1 : choose(tile.types, param["type_id"])};

    const Json lessons = lessonsOf(t);
    // Gives, for example, 人教版数学七年级上册, followed by ·同步班 when there is a class type.
    std::string title = std::string(tile.versions[size_t(t.version)].name) + tile.shortName +
                        tile.grades[size_t(t.grade)].name + (t.term == 0 ? "上册" : "下册");
    if (t.type >= 0)
        title += std::string("·") + tile.types[size_t(t.type)].name;

    Json data = Json::object();
    data["lessons"] = lessons;
    data["versions"] = optionsJson(tile.versions);
    data["grades"] = optionsJson(tile.grades);
    data["terms"] = optionsJson(terms);
    data["types"] = optionsJson(tile.types);
    // These ids are the options actually used, which may differ from those asked for, so the
    // caller can correct its selection.
    data["version_id"] = tile.versions[size_t(t.version)].id;
    data["grade_id"] = tile.grades[size_t(t.grade)].id;
    data["term_id"] = terms[size_t(t.term)].id;
    // 0 means no class type; no option has that id.
    data["type_id"] = t.type >= 0 ? tile.types[size_t(t.type)].id : 0;
    data["textbook"] = title;
    data["textbook_id"] = t.id();
    // The bare subject, as the review book's labels and the routes take it.
    data["subject"] = tile.shortName;
    // The lesson the student is at: the first open one.
    if (tile.namesLesson) {
        // "id" is left out when no lesson is open. In the first junior physics textbook the first
        // two are closed, so it names the third.
        for (const Json &lesson : lessons) {
            if (lesson["status"] == 1) {
                data["id"] = lesson["id"];
                break;
            }
        }
    }
    return data;
}

// The answer to a print request: nothing when accepted, else the reason it was refused.
std::optional<std::string> printRefusal(const Json &param)
{
    // "types" is a string that itself holds a JSON array, which is why it is parsed separately
    // further down.
    if (!param.contains("id") || !param["id"].is_number_integer() || !param.contains("types") ||
        !param["types"].is_string())
        return "打印参数错误";
    const qint64 id = param["id"].get<qint64>();
    // The review book prints a lesson's wrong questions, open or not.
    if (param["types"] == R"(["reviewbook"])")
        return demo::reviewPrintRefusal(id);
    const auto textbook = textbookById(id / 100);
    const Json lessons = textbook ? lessonsOf(*textbook) : Json::array();
    // An id ending in 00 gives -1, and a negative k must be refused before the cast to size_t.
    const qint64 k = id % 100 - 1;
    if (k < 0 || size_t(k) >= lessons.size())
        return "未找到该课程";
    const Json &lesson = lessons[size_t(k)];
    // Refuses status 2 as well as 0.
    if (lesson["status"] != 1)
        return "该课程暂未开放，不能打印";
    Json types;
    if (!json::parse(QByteArray::fromStdString(param["types"].get<std::string>()), types) ||
        !types.is_array() || types.empty())
        return "请选择打印内容";
    for (const Json &type : types) {
        // "standard" needs a lesson with exercises, so the third lesson, whose is_exercise is
        // false, refuses it. A single unacceptable type refuses the whole request.
        const bool known =
            type == "textbook" || type == "exam" || (type == "standard" && lesson["is_exercise"] == true);
        if (!known)
            return "打印内容无效";
    }
    // k counts from 0, so this is the fifth lesson. Being checked last, it is reported only for a
    // request that is otherwise valid.
    if (k == revisedLesson)
        return "本讲资料正在更新，暂不能打印";
    return std::nullopt;
}

} // namespace

// Null and an empty array differ: the first is an id that does not decode, the second a textbook
// that has no lessons.
Json demo::textbookLessons(qint64 textbookId)
{
    const auto textbook = textbookById(textbookId);
    return textbook ? lessonsOf(*textbook) : Json();
}

QString demo::textbookSubject(qint64 textbookId)
{
    const auto textbook = textbookById(textbookId);
    return textbook ? QString::fromUtf8(tiles()[size_t(textbook->tile)].shortName) : QString();
}

void DemoService::registerCourses()
{
    _server.onFunc(QStringLiteral("lessonList"), [](const Json &param, FakeService::Exchange &exchange) {
        // Null is tested first, then the "unknown" marker, so that neither internal result is sent
        // out as lesson data.
        const Json data = lessonList(param);
        if (data.is_null())
            exchange.replyJson(
                FakeService::functionError(QStringLiteral("lessonList"), 1000, "参数错误", token()));
        else if (data.contains("unknown"))
            exchange.replyJson(
                FakeService::functionError(QStringLiteral("lessonList"), 1001, "暂无该学科课程", token()));
        else
            exchange.replyJson(FakeService::functionReply(QStringLiteral("lessonList"), data, token()), 200,
                               300);
    });

    _server.onFunc(QStringLiteral("PrintApply"), [](const Json &param, FakeService::Exchange &exchange) {
        // A refusal is sent as function error 1 with the reason as its message; acceptance is an
        // empty object, and no print job is created here.
        if (const auto refusal = printRefusal(param))
            exchange.replyJson(FakeService::functionError(QStringLiteral("PrintApply"), 1, *refusal, token()),
                               200, 300);
        else
            exchange.replyJson(
                FakeService::functionReply(QStringLiteral("PrintApply"), Json::object(), token()), 200, 300);
    });
}

// Finds open lessons only: a closed lesson, one with status 2 and an id that does not decode all
// give nothing.
std::optional<DemoService::CourseLesson> DemoService::courseLesson(qint64 lessonId)
{
    const auto textbook = textbookById(lessonId / 100);
    if (!textbook)
        return std::nullopt;
    const Json lessons = lessonsOf(*textbook);
    const qint64 k = lessonId % 100 - 1;
    // The range checks must stay in front of the status test, which indexes the array with k.
    if (k < 0 || size_t(k) >= lessons.size() || lessons[size_t(k)]["status"] != 1)
        return std::nullopt;
    // The subject id does not tell junior from senior high, as both sections use the same numbers.
    return CourseLesson{json::text(lessons[size_t(k)]["name"]), tiles()[size_t(textbook->tile)].subjectId};
}
