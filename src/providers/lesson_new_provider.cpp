/*
 * Holds the state of a lesson page: chapters and items, play position, player and panel settings,
 * and the question the AI teacher is asked about. getLessonList() empties the page, a delayed
 * request fills it through loadReplied() and storeLesson(), and the page's callback runs last.
 * Methods change the fields, mark stale lists in _dirty and notify; flush() then brings the list
 * models in line. Item indices are shared by _items and _itemStarts, which has one entry more once
 * a lesson is stored. resetData() ends the visit, so replies and mark reports still out no longer
 * count.
 */
#include "providers/lesson_new_provider.h"

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "build_settings.h"
#include "providers/lesson_catalog_model.h"
#include "providers/lesson_chat_model.h"
#include "providers/lesson_follow_up_model.h"
#include "providers/lesson_reading.h"
#include "providers/question_answer.h"
#include "providers/reported_values.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <algorithm>
#include <utility>

namespace {

// A playlist slot: the video's address at one resolution, or the placeholder of that list.
QString slotUrl(const Json &item, const char *siteKey, const char *placeholder)
{
    // An item that is no video still takes a slot, so a playlist index is also the index in
    // _items.
    if (!lesson_reading::isType(item, "video"))
        return QString::fromUtf8(placeholder);
    const Json &data = json::member(item, "data");
    return json::shown(json::member(data, siteKey)) + json::shown(json::member(data, "src"));
}

QString videoUrl(const Json &entry, const char *siteKey)
{
    return json::shown(json::member(entry, siteKey)) + json::shown(json::member(entry, "src"));
}

} // namespace

LessonNewProvider *LessonNewProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<LessonNewProvider>());
}

LessonNewProvider::LessonNewProvider()
    : _catalog(new LessonCatalogModel(this)), _chats(new LessonChatModel(this)),
      _followUpModel(new LessonFollowUpModel(this))
{
    // Connected first: the models are in line before any view hears of the change.
    connect(this, &Provider::changed, this, &LessonNewProvider::flush);
    _told.emplace(this, std::initializer_list<const char *>{"currentQuestionChanged()"});
}

void LessonNewProvider::changedLater(unsigned what)
{
    // The bits add up until flush() takes them, so several changes before one flush lose none.
    _dirty |= what;
    notifyListeners();
}

void LessonNewProvider::flush()
{
    // Taken and cleared before the models refresh, so a change made by a handler further down is
    // kept for the next flush.
    unsigned dirty = std::exchange(_dirty, 0u);
    // The conversation keeps change bits of its own, which are mapped onto the holder's here.
    const unsigned talk = _conversation.takeChanges();
    if (talk & LessonConversation::ChatChanged)
        dirty |= ChatDirty;
    if (talk & LessonConversation::FollowUpsChanged)
        dirty |= FollowUpsDirty;
    if (dirty & CatalogDirty)
        _catalog->refresh(_chapters, _index.chapterFirst(), _items);
    if (dirty & ChatDirty)
        _chats->refresh(_conversation.chatList());
    if (dirty & FollowUpsDirty)
        _followUpModel->refresh(_conversation.followUps());
    if (dirty & QuestionDirty)
        Q_EMIT currentQuestionChanged();
    _told->tell();
}

void LessonNewProvider::setLessonId(qint64 id)
{
    _lessonId = id;
    notifyListeners();
}

QVariantMap LessonNewProvider::currentQuestionMap() const
{
    return json::toVariant(_currentQuestion).toMap();
}

const Json &LessonNewProvider::knowledgeItem(int index) const
{
    // A negative index becomes one past the last item, so it cannot wrap to some other size_t.
    return json::element(_items, index < 0 ? _items.size() : size_t(index));
}

LessonCatalogIndex::Flags LessonNewProvider::itemFlags()
{
    return [this](int index) -> Json & { return _items[size_t(index)]; };
}

double LessonNewProvider::itemStart(int index) const
{
    if (_itemStarts.empty())
        return 0;
    // The clamp admits the extra last entry, the end of the last item: items of 10 and 20 s give
    // the starts 0, 10, 30, and index 5 gives 30.
    return _itemStarts[size_t(std::clamp(index, 0, int(_itemStarts.size()) - 1))];
}

// Lesson data and playlists.

void LessonNewProvider::startVisit()
{
    // Comes first because it ends the earlier visit: a reply still out can then no longer fill the
    // lists emptied below.
    resetData();
    _chapters = Json::array();
    _items = Json::array();
    _index = {};
    _itemStarts.clear();
    _videoUrls.clear();
    _noHDVideoUrls.clear();
    _exerciseVideoUrls.clear();
    _exerciseNoHDVideoUrls.clear();
    _position = 0;
    _duration = 0;
    _lessonPosition = 0;
    _isLoading = true;
    _loadFailed = false;
    // The models still show the old rows until the next notification, which getLessonList() gives
    // once the request is set up.
    _dirty |= CatalogDirty | ChatDirty | FollowUpsDirty;
}

void LessonNewProvider::getLessonList(qint64 lessonId, QObject *context, LoadCallback callback)
{
    // Must come before start(), which ties the request to the visit number it finds.
    startVisit();
    _load.start(lessonId, loadDelay, context, std::move(callback),
                [this](const Json &reply) { loadReplied(reply); });
    notifyListeners();
}

void LessonNewProvider::loadReplied(const Json &reply)
{
    if (json::isErrorMap(reply)) {
        // A failed load leaves _isLoading set and does not reach done(), so the page's callback
        // does not run.
        _loadFailed = true;
        notifyListeners();
        return;
    }
    QString error;
    if (!storeLesson(reply, &error)) {
        qDebug().noquote() << "数据解析异常: " + error;
        _loadFailed = true;
        notifyListeners();
        return;
    }
    _isLoading = false;
    notifyListeners();
    // Last, so the callback finds the lists stored and loading over.
    _load.done(_items);
}

bool LessonNewProvider::storeLesson(const Json &reply, QString *error)
{
    // Read into a local first: a reply that cannot be read leaves the holder's lists untouched.
    lesson_reading::LessonLists lists;
    try {
        lists = lesson_reading::readLesson(reply, nonVideoSeconds);
    } catch (const lesson_reading::Unreadable &unreadable) {
        if (error)
            *error = unreadable.what;
        return false;
    }
    _chapters = std::move(lists.chapters);
    _items = std::move(lists.items);
    _index = LessonCatalogIndex(std::move(lists.chapterFirst), int(_items.size()));
    // A leading 0 and then a running sum, so item k lasts from entry k to entry k + 1. Each item
    // must have a numeric duration by now.
    _itemStarts.assign(1, 0.0);
    for (const Json &item : _items)
        _itemStarts.push_back(_itemStarts.back() + item["duration"].get<double>());
    _totalDuration = lists.totalDuration;
    _isLoaded = true;
    // An index that fits is kept: with 5 items, 7 becomes 4. The inner max() gives an empty lesson
    // index 0 and keeps the upper bound from falling below the lower.
    _currentIndex = std::clamp(_currentIndex, 0, std::max(itemCount() - 1, 0));
    changedLater(CatalogDirty);
    return true;
}

void LessonNewProvider::addVideoUrls()
{
    _videoUrls.clear();
    for (const Json &item : _items)
        _videoUrls.append(slotUrl(item, "site_hd", BuildSettings::placeholderVideoHdUrl));
    notifyListeners();
}

void LessonNewProvider::addNoHDVideoUrls()
{
    _noHDVideoUrls.clear();
    for (const Json &item : _items)
        _noHDVideoUrls.append(slotUrl(item, "site", BuildSettings::placeholderVideoUrl));
    notifyListeners();
}

void LessonNewProvider::changeVideoUrls(int index, const Json &item)
{
    if (index < 0 || index >= itemCount() || !item.is_object())
        return;
    // The old length comes from the starts. It stands in when the new item has no numeric
    // duration, and the shift below is measured against it.
    const double before = _itemStarts[size_t(index) + 1] - _itemStarts[size_t(index)];
    _items[size_t(index)] = item;
    Json &duration = _items[size_t(index)]["duration"];
    if (!duration.is_number())
        duration = before;
    // Only the entries after this item move: with starts 0, 10, 30, a first item that now lasts 15
    // s gives 0, 15, 35.
    const double delta = duration.get<double>() - before;
    for (size_t k = size_t(index) + 1; k < _itemStarts.size(); ++k)
        _itemStarts[k] += delta;
    changedLater(CatalogDirty);
}

// Current item and position.

void LessonNewProvider::changePage(int index)
{
    if (index < 0 || index >= itemCount())
        return;
    _currentIndex = index;
    notifyListeners();
}

void LessonNewProvider::changeContentKind(const QString &type)
{
    // A type outside these four leaves the kind as it was, though listeners are still told.
    if (type == QLatin1String("video"))
        _contentKind = VideoContent;
    else if (type == QLatin1String("activity"))
        _contentKind = ActivityContent;
    else if (type == QLatin1String("exercise"))
        _contentKind = ExerciseContent;
    else if (type == QLatin1String("exerciseVideo"))
        _contentKind = ExerciseVideoContent;
    notifyListeners();
}

void LessonNewProvider::updatePosition(qint64 positionMs)
{
    _position = positionMs;
    // The integer division drops the started second: 12900 ms into an item that begins at 30 s
    // gives 42.
    _lessonPosition = itemStart(_currentIndex) + double(positionMs / 1000);
    notifyListeners();
}

void LessonNewProvider::updateDuration(qint64 durationMs)
{
    _duration = durationMs;
    notifyListeners();
}

void LessonNewProvider::togglePlay(bool playing)
{
    _isPlaying = playing;
    notifyListeners();
}

void LessonNewProvider::videoAssociationCatalog(int index)
{
    _index.follow(_chapters, itemFlags(), index);
    changedLater(CatalogDirty);
}

void LessonNewProvider::applyAi(const Json &map)
{
    const auto [enabled, id] = aiAvailability(map);
    changeAI(enabled, id);
}

std::pair<bool, qint64> LessonNewProvider::aiAvailability(const Json &map)
{
    const Json &enabled = json::member(map, "ai_enable");
    const Json &id = json::member(map, "question_id");
    if (enabled.is_null() || enabled == "" || id.is_null() || id == "")
        return {false, 0};
    const std::optional<qint64> number = json::integer(id);
    if (!number)
        return {false, 0};
    // A flag other than true switches the teacher off but keeps the id, so changeAI() can still
    // tell one question from the next.
    return {enabled == true, *number};
}

void LessonNewProvider::resetExerciseAndAi()
{
    if (_currentIndex >= 0 && _currentIndex < itemCount()) {
        Json &item = _items[size_t(_currentIndex)];
        applyAi(item);
        if (lesson_reading::isType(item, "exercise")) {
            getVideoUrlFromExercise();
            item["selectedRegardAnswer"] = false;
            // Looked up with find() because [] would add a null "data" to an exercise that has
            // none.
            if (auto data = item.find("data"); data != item.end())
                lesson_reading::resetQuestionFlags(*data, false);
        }
    }
    notifyListeners();
}

void LessonNewProvider::getVideoUrlFromExercise()
{
    _exerciseVideoUrls.clear();
    _exerciseNoHDVideoUrls.clear();
    const Json &data = json::member(knowledgeItem(_currentIndex), "data");
    if (!data.is_array())
        return;
    for (const Json &question : data) {
        const Json &videos = json::member(question, "question_video");
        if (!videos.is_array())
            continue;
        for (const Json &video : videos) {
            // Both lists grow in step, so one index names the same video in either. It counts
            // across the questions: after a question with two videos, the next one's first video
            // has index 2.
            _exerciseVideoUrls.append(videoUrl(video, "site_hd"));
            _exerciseNoHDVideoUrls.append(videoUrl(video, "site"));
        }
    }
}

void LessonNewProvider::changeCatalogSubItem(int index)
{
    // An index that toggleItem() turns down must not reach the unchecked [] below.
    if (!_index.toggleItem(itemFlags(), index))
        return;
    _currentIndex = index;
    changeContentKind(json::text(json::member(_items[size_t(index)], "type")));
    applyAi(_items[size_t(index)]);
    changedLater(CatalogDirty);
}

void LessonNewProvider::changeCatalogExpand(int chapter)
{
    if (LessonCatalogIndex::toggleChapter(_chapters, chapter))
        changedLater(CatalogDirty);
}

// Player settings and controls.

void LessonNewProvider::changeVideoMode()
{
    _isHD = !_isHD;
    notifyListeners();
}

void LessonNewProvider::changeVideoSpeed()
{
    // The speeds go 1.0, 1.25, 1.5, 0.75 and back to 1.0. Comparing with == works because these
    // values are exact in binary.
    if (_videoSpeed == 1.0)
        _videoSpeed = 1.25;
    else if (_videoSpeed == 1.25)
        _videoSpeed = 1.5;
    else if (_videoSpeed == 1.5)
        _videoSpeed = 0.75;
    else
        _videoSpeed = 1.0;
    notifyListeners();
}

void LessonNewProvider::updateControl(bool show, bool autoClose)
{
    _showControl = show;
    if (show && autoClose) {
        // Each showing hides the controls again 6 s later; an earlier delay is not cancelled.
        Scheduler::instance().after(this, controlHideDelay, [this] {
            _showControl = false;
            notifyListeners();
        });
    }
    notifyListeners();
}

// Side panel and AI availability.

void LessonNewProvider::changeTab()
{
    _tabIndex = _tabIndex == 0 ? 1 : 0;
    notifyListeners();
}

void LessonNewProvider::setTabIndex(int index)
{
    // Sends no notification, unlike changeTab(), so the new tab shows only with the next one.
    _tabIndex = index;
}

void LessonNewProvider::closeAi()
{
    _tabIndex = 0;
    cleanAiData();
}

void LessonNewProvider::changeAI(bool aiEnable, qint64 questionId)
{
    // Only a different id clears, so repeated calls for the same question keep what is there.
    if (questionId != _questionId)
        clear();
    _aiEnable = aiEnable;
    _questionId = questionId;
    // Tab 1 does not stay open without the teacher; the panel falls back to tab 0.
    if (!aiEnable && _tabIndex == 1)
        _tabIndex = 0;
    notifyListeners();
}

// The conversation.

void LessonNewProvider::unfocusInput()
{
    Q_EMIT unfocusRequested();
}

void LessonNewProvider::addQuestions(const QString &)
{
    notifyListeners();
    // The scroll request follows the notification by scrollDelay, so views hear of the change
    // first.
    Scheduler::instance().after(this, scrollDelay, [this] { Q_EMIT scrollToEndRequested(); });
}

// Checks both indices for the methods that work on a question. The pointer leads into _items and
// holds only until that list or the item's questions are replaced.
Json *LessonNewProvider::questionAt(int item, int question)
{
    if (item < 0 || item >= itemCount())
        return nullptr;
    // An item without "data" gains a null one through [], which fails the array test and gives
    // nullptr.
    Json &data = _items[size_t(item)]["data"];
    if (!data.is_array() || question < 0 || question >= int(data.size()) ||
        !data[size_t(question)].is_object())
        return nullptr;
    return &data[size_t(question)];
}

void LessonNewProvider::changeExciseAi(int item, int question)
{
    const Json *q = questionAt(item, question);
    if (!q)
        return;
    const std::optional<qint64> id = json::integer(json::member(*q, "question_id"));
    // The question already current keeps its conversation. One without a usable id passes this
    // test each time, even while _questionId is 0.
    if (id && *id == _questionId)
        return;
    _questionId = id.value_or(0);
    _currentQuestion = *q;
    _questionIndex = question;
    // Goes with each new _currentQuestion, as flush() emits currentQuestionChanged() only when
    // this bit is set.
    _dirty |= QuestionDirty;
    Q_EMIT scrollToTopRequested();
    changeInitFellowup();
    changeInitClickBot(false);
    resetBotKind(0);
    cleanAiData();
    // A question without a usable id has no AI teacher.
    if (!id) {
        _aiEnable = false;
        if (_tabIndex == 1)
            _tabIndex = 0;
        notifyListeners();
    }
}

void LessonNewProvider::changeSolutionSelect(int item, int question)
{
    const Json *q = questionAt(item, question);
    if (!q)
        return;
    // Opening a solution closes the others of the item: opening question 2 of 0 to 3 closes 0, 1
    // and 3. Closing one leaves the rest alone.
    if (json::member(*q, "selectedSolution") == true) {
        Json &data = _items[size_t(item)]["data"];
        for (size_t k = 0; k < data.size(); ++k) {
            if (int(k) != question && data[k].is_object())
                data[k]["selectedSolution"] = false;
        }
    }
    notifyListeners();
    changeExciseAi(item, question);
}

void LessonNewProvider::selectVideoAIEnable(int item, int question, int video)
{
    const Json *q = questionAt(item, question);
    if (!q)
        return;
    // max() keeps a negative index from wrapping in the cast; the test below still turns it down.
    const Json &entry = json::element(json::member(*q, "question_video"), size_t(std::max(video, 0)));
    if (video < 0 || !entry.is_object())
        return;
    const Json chosen = entry;
    _questionIndex = 0;
    _currentQuestion = *q;
    _dirty |= QuestionDirty;
    cleanAiData();
    resetBotKind(0);
    const std::optional<qint64> id = json::integer(json::member(chosen, "question_id"));
    // Without a usable id the teacher is off and the id is 0; with an id but no true flag, it is
    // off and the id is kept.
    changeAI(id && json::member(chosen, "ai_enable") == true, id.value_or(0));
    notifyListeners();
}

void LessonNewProvider::selectVideoAIEnable2(int item, int question)
{
    const Json *q = questionAt(item, question);
    if (!q)
        return;
    _questionIndex = 0;
    _currentQuestion = *q;
    _dirty |= QuestionDirty;
    cleanAiData();
    resetBotKind(0);
    const std::optional<qint64> id = json::integer(json::member(_currentQuestion, "question_id"));
    // Here the id alone decides; "ai_enable" is not read, unlike in selectVideoAIEnable().
    changeAI(id.has_value(), id.value_or(0));
    notifyListeners();
}

namespace {

// The mark a question shows: 1 right, 2 wrong, 0 none yet.
int shownMark(const Json &question)
{
    // Should both flags be set, right wins.
    if (json::member(question, "selectedCorrect") == true)
        return 1;
    return json::member(question, "selectedError") == true ? 2 : 0;
}

void showMark(Json &question, int mark)
{
    // Both flags are written each time, so the two marks exclude each other and 0 clears both.
    question["selectedCorrect"] = mark == 1;
    question["selectedError"] = mark == 2;
}

} // namespace

void LessonNewProvider::markQuestion(int item, int question, int status)
{
    Json *q = questionAt(item, question);
    if (!q || (status != 1 && status != 2))
        return;
    // Read before showMark() overwrites it, since report() is given the mark from before this tap.
    const int before = shownMark(*q);
    showMark(*q, status);
    notifyListeners();
    const QString questionId = json::textOrNumber(json::member(*q, "question_id")).value_or(QString());
    const QString qtype = json::text(json::member(_items[size_t(item)], "name"));
    // A report that fails with no later tap of the question behind it puts back the mark the
    // service last took. The marks reported are those of this visit's lesson: a new visit
    // resets the reports, so the indices still name the same question here.
    QuestionAnswer{_lessonId, qtype, questionId, status}.report(
        _markReports, QStringLiteral("%1/%2").arg(item).arg(question), before, this,
        {nullptr, [this, item, question](const Json &accepted) {
             // Looked up again by its indices, because the pointer from the tap may no longer hold
             // when the report ends.
             Json *shown = questionAt(item, question);
             if (!shown || !accepted.is_number_integer())
                 return;
             showMark(*shown, accepted.get<int>());
             notifyListeners();
         }});
    changeExciseAi(item, question);
}

void LessonNewProvider::toggleSolution(int item, int question)
{
    Json *q = questionAt(item, question);
    if (!q)
        return;
    (*q)["selectedSolution"] = json::member(*q, "selectedSolution") != true;
    // Called after the flag is turned, since changeSolutionSelect() reads it to decide whether the
    // others close.
    changeSolutionSelect(item, question);
}

void LessonNewProvider::markVideoSeen(int item, int question, int video)
{
    Json *q = questionAt(item, question);
    if (!q || video < 0)
        return;
    Json &videos = (*q)["question_video"];
    // The range is tested first because a non-const [] past the end would lengthen the list with
    // nulls.
    if (!videos.is_array() || video >= int(videos.size()) || !videos[size_t(video)].is_object())
        return;
    videos[size_t(video)]["sVideoE"] = true;
    notifyListeners();
}

// Reports and leaving.

void LessonNewProvider::questionAnswer(qint64 lessonId, const QString &qtype, const QString &questionId,
                                       int status)
{
    // The reply is not read.
    QuestionAnswer{lessonId, qtype, questionId, status}.send(nullptr, {});
}

void LessonNewProvider::saveStudyPosition(qint64 loginId, qint64 lessonId)
{
    // Before this visit's lesson has loaded there is no current item, and the list in memory
    // may be another student's.
    if (!_isLoaded || _isLoading || _currentIndex < 0 || _currentIndex >= itemCount() ||
        !StorageService::isInitialized())
        return;
    // Saves the item's id rather than its index, which would name another item if the lesson's
    // order changed.
    _studyPositions.save(
        loginId, lessonId,
        json::textOrNumber(json::member(_items[size_t(_currentIndex)], "id")).value_or(QString()));
}

void LessonNewProvider::readStudyPositions(qint64 loginId)
{
    _studyPositions.read(loginId);
}

std::optional<qint64> LessonNewProvider::studyPositionItemId(qint64 lessonId) const
{
    return _studyPositions.itemId(lessonId);
}

void LessonNewProvider::resetData()
{
    // The visit is over: its lesson, should it still come, is not wanted, nor what its marks'
    // reports still bring.
    _load.endVisit();
    _markReports.reset();
    _isPlaying = false;
    _currentIndex = 0;
    _contentKind = VideoContent;
    _tabIndex = 0;
    _aiEnable = false;
    _totalDuration = 0;
    // The lists and playlists outlast this reset, as startVisit() is what empties them; the
    // cleared flag keeps saveStudyPosition() from using them meanwhile.
    _isLoaded = false;
    _showControl = false;
    cleanAiData();
}

#include "moc_lesson_new_provider.cpp"
