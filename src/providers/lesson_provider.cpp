/*
 * Loads one lesson at a time and keeps it as JSON in two forms: the chapters with their own copies
 * of the items, which carry the catalogue's highlight, and a flat item list, which carries the
 * answer, solution and video flags. Methods edit the JSON first and then call notifyListeners(),
 * whose `changed` signal makes flush() bring the models up to date. Marks go from markQuestion()
 * through questionAnswer() into the report queue, and typed questions from sendQuestion() through
 * getAnswer() to addAnswers(). Late replies are told apart by counters: _markVisit for accepted
 * marks, _chatGeneration for chat answers.
 */
#include "providers/lesson_provider.h"

#include "base/provider_create.h"
#include "components/toast.h"
#include "providers/earlier_chat_model.h"
#include "providers/earlier_question_model.h"
#include "providers/lesson_catalog_model.h"
#include "providers/lesson_reading.h"
#include "providers/question_answer.h"
#include "utils/option_text.h"
#include "utils/scheduler.h"
#include "utils/serial_calls.h"

#include <QDebug>
#include <QRandomGenerator>
#include <utility>

LessonProvider *LessonProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<LessonProvider>());
}

LessonProvider::LessonProvider() : _catalog(new LessonCatalogModel(this)), _chats(new EarlierChatModel(this))
{
    // Connected first: the models are in line before any view hears of the change.
    connect(this, &Provider::changed, this, &LessonProvider::flush);
}

void LessonProvider::flush()
{
    // Gathered from the chapters, not from _itemList: the catalogue's highlight flags are set only
    // on the chapters' copies. Chapter order keeps the rows in step with chapterFirst().
    Json items = Json::array();
    for (const Json &chapter : _catalogList) {
        for (const Json &item : chapter["knowledges"])
            items.push_back(item);
    }
    _catalog->refresh(_catalogList, _index.chapterFirst(), items);
    _chats->refresh(_chatQuestions, _chatAnswers);
}

void LessonProvider::setWaitingAnswer(int waiting)
{
    _waitingAnswer = waiting;
    notifyListeners();
}

void LessonProvider::setInputText(const QString &text)
{
    if (_inputText == text)
        return;
    _inputText = text;
    notifyListeners();
}

void LessonProvider::setInputFocus(bool focus)
{
    if (_inputFocus == focus)
        return;
    // Only the property's own signal goes out, so moving the focus does not refresh the models.
    _inputFocus = focus;
    Q_EMIT inputFocusChanged();
}

const Json &LessonProvider::item(int index) const
{
    // A negative index becomes the list's size, one past the last item, so it misses in the same
    // way as an index that is too large.
    return json::element(_itemList, index < 0 ? _itemList.size() : size_t(index));
}

const Json &LessonProvider::catalogItemData(int chapter, int item) const
{
    return json::member(this->item(flatIndex(chapter, item)), "data");
}

// Lesson.

void LessonProvider::getLessonList(qint64 lessonId, QObject *context, LoadCallback callback)
{
    // Ended before anything else changes, so that a reply still on its way for the visit before
    // cannot fill the lists of this one.
    _load.endVisit();
    // A page's reload after a failure keeps the failure shown until a readable reply; a page
    // just opened does not show the failure of a visit before it.
    const bool sameVisit = lessonId == _heldLessonId && _load.askedBy(context);
    if (!sameVisit)
        _isError = false;
    // Asking again for the held lesson keeps its lists until loadReplied() replaces them: with 7
    // held, a call for 7 skips this block, while a call for 8 empties everything first.
    if (lessonId != _heldLessonId) {
        // Another lesson: nothing of the one before shows while it loads.
        _lessonData = Json::object();
        _catalogList = Json::array();
        _itemList = Json::array();
        _index = {};
        _heldLessonId = lessonId;
    }
    _load.start(lessonId, loadDelay, context, std::move(callback),
                [this](const Json &reply) { loadReplied(reply); });
    notifyListeners();
}

void LessonProvider::load(double lessonId)
{
    // With no context, and no callback to hand the items to. A double holds whole ids exactly up
    // to 2^53; a fraction would be cut off.
    getLessonList(qint64(lessonId), nullptr, {});
}

void LessonProvider::loadReplied(const Json &reply)
{
    // A refused load only raises the error flag; lists still held from an earlier load of this
    // lesson stay as they are.
    if (json::isErrorMap(reply)) {
        _isError = true;
        notifyListeners();
        return;
    }
    lesson_reading::EarlierLesson lesson;
    // Read into a local first: when reading throws, none of the members has been touched and only
    // the error flag changes.
    try {
        lesson = lesson_reading::readEarlierLesson(reply);
    } catch (const lesson_reading::Unreadable &unreadable) {
        qDebug().noquote() << "数据解析异常: " + unreadable.what;
        _isError = true;
        notifyListeners();
        return;
    }
    _lessonData = std::move(lesson.data);
    _catalogList = std::move(lesson.catalog);
    _itemList = std::move(lesson.items);
    // Built after _itemList has been assigned, because it takes the item count from there;
    // lesson.items has been moved from by now.
    _index = LessonCatalogIndex(std::move(lesson.chapterFirst), int(_itemList.size()));
    _isError = false;
    _isLoading = false;
    // The marks are the new lesson's: reports still out no longer change them.
    _marks.reset();
    _acceptedMarks.clear();
    // A report sent while this was 3 and answered once it is 4 is ignored by onResult, so it
    // cannot enter the old lesson's mark under the same item and question numbers.
    ++_markVisit;
    // Comes after the lists, index and flags are in place, so that whoever receives the items
    // finds the provider already holding the new lesson.
    _load.done(_itemList);
    notifyListeners();
}

// Tabs, speed and the chat's target.

void LessonProvider::emptyChat()
{
    // Sends no notification; each caller does so after its own changes.
    _chatQuestions.clear();
    _chatAnswers.clear();
    _chatHistory = Json::array();
    // Has to be reset together with the generation: the reply still out will be dropped and so
    // cannot end the wait, and sendQuestion() refuses while this is not 0.
    _waitingAnswer = 0;
    ++_chatGeneration;
}

void LessonProvider::initAI()
{
    _aiEnabled = false;
    _chatQuestionId = 0;
    emptyChat();
    _inputText.clear();
    _selectedTab = 0;
    notifyListeners();
}

void LessonProvider::changeAI(bool enabled, qint64 questionId)
{
    // Choosing the same question again keeps its conversation; going from question 12 to 13
    // empties it.
    if (questionId != _chatQuestionId)
        emptyChat();
    _aiEnabled = enabled;
    _chatQuestionId = questionId;
    // Tab 1 is open only while the AI is enabled, so losing it leads back to tab 0.
    if (!enabled && _selectedTab == 1)
        _selectedTab = 0;
    notifyListeners();
}

void LessonProvider::changeTab()
{
    _selectedTab = _selectedTab == 0 ? 1 : 0;
    notifyListeners();
}

void LessonProvider::clear()
{
    emptyChat();
    notifyListeners();
}

void LessonProvider::resetAnswerTab()
{
    _answerTab = 0;
    notifyListeners();
}

void LessonProvider::changeAnswerTab()
{
    _answerTab = _answerTab == 0 ? 1 : 0;
    notifyListeners();
}

void LessonProvider::changeVideoSpeed()
{
    // The taps run 1.0, 1.25, 1.5, 0.75 and back to 1.0. Comparing with == works because these
    // values are exact in binary; a speed outside the cycle returns to 1.0.
    if (_speed == 1.0)
        _speed = 1.25;
    else if (_speed == 1.25)
        _speed = 1.5;
    else if (_speed == 1.5)
        _speed = 0.75;
    else
        _speed = 1.0;
    notifyListeners();
}

void LessonProvider::tabTapped(int index)
{
    if (index == _selectedTab)
        return;
    // Leaving tab 1 is allowed at any time; leaving tab 0 needs the AI enabled, otherwise a
    // randomly picked text explains the refusal.
    if (_selectedTab != 0 || _aiEnabled) {
        changeTab();
        return;
    }
    // bounded() excludes its upper limit, so the pick stays within the list, which must hold at
    // least one text.
    const int pick = int(QRandomGenerator::global()->bounded(qsizetype(_aiNotReadyTexts.size())));
    Toast::show(this, _aiNotReadyTexts.at(pick));
}

void LessonProvider::answerTabTapped(int index)
{
    if (index != _answerTab)
        changeAnswerTab();
}

// Catalogue.

LessonCatalogIndex::Flags LessonProvider::catalogCopies()
{
    // The reference points into _catalogList, so it must not be kept once that list is replaced.
    // The index has to belong to a chapter: nothing here tests for the negative chapter that
    // isCatalogSelected() checks.
    return [this](int index) -> Json & {
        const auto [chapter, item] = _index.placeOfItem(index);
        return _catalogList[size_t(chapter)]["knowledges"][size_t(item)];
    };
}

void LessonProvider::changeCatalogExpand(int chapter)
{
    if (LessonCatalogIndex::toggleChapter(_catalogList, chapter))
        notifyListeners();
}

bool LessonProvider::isCatalogSelected(int index) const
{
    const auto [chapter, item] = _index.placeOfItem(index);
    if (chapter < 0)
        return false;
    return json::member(
               json::element(json::member(_catalogList[size_t(chapter)], "knowledges"), size_t(item)),
               "selected") == true;
}

void LessonProvider::changeCatalogSubItem(int index)
{
    // A refused toggle leaves the current index alone and notifies nobody.
    if (!_index.toggleItem(catalogCopies(), index))
        return;
    _currentIndex = index;
    notifyListeners();
}

void LessonProvider::videoAssociationCatalog(int index)
{
    _index.follow(_catalogList, catalogCopies(), index);
    notifyListeners();
}

void LessonProvider::changeVideoUrls(int index, const Json &item)
{
    if (index < 0 || index >= itemCount() || !item.is_object())
        return;
    // Replaces the item in the flat list only; the copy under its chapter, and with it the
    // catalogue's highlight, stays as it was.
    _itemList[size_t(index)] = item;
    notifyListeners();
}

// Exercises.

Json *LessonProvider::questionAt(int item, int question)
{
    if (item < 0 || item >= itemCount())
        return nullptr;
    Json &entry = _itemList[size_t(item)];
    // Tested before the access below, since operator[] on a mutable map would add a missing "data"
    // as null.
    if (!entry.contains("data"))
        return nullptr;
    Json &data = entry["data"];
    if (!data.is_array() || question < 0 || question >= int(data.size()) ||
        !data[size_t(question)].is_object())
        return nullptr;
    // Points into _itemList: valid only until that item or the list is replaced, so callbacks look
    // the question up again instead of keeping it.
    return &data[size_t(question)];
}

void LessonProvider::showAnswers(int item)
{
    if (item < 0 || item >= itemCount())
        return;
    // Changed as a copy and written back through changeVideoUrls(), which also notifies.
    Json changed = _itemList[size_t(item)];
    changed["selectedRegardAnswer"] = true;
    changeVideoUrls(item, changed);
}

namespace {

QString markKey(int item, int question)
{
    // The slash keeps pairs apart: item 1, question 23 gives "1/23", while item 12, question 3
    // gives "12/3".
    return QString::number(item) + u'/' + QString::number(question);
}

} // namespace

int LessonProvider::acceptedMark(int item, int question, const Json &shown)
{
    // The first call for a question stores the mark read from `shown`; later calls return the
    // stored one and ignore `shown`. That is why questionAnswer() can pass an empty Json after
    // markQuestion() has made the entry.
    const QString key = markKey(item, question);
    auto it = _acceptedMarks.constFind(key);
    if (it == _acceptedMarks.constEnd())
        it = _acceptedMarks.insert(key, EarlierQuestionModel::mark(shown));
    return *it;
}

void LessonProvider::markQuestion(double lessonId, int item, int question, int status)
{
    Json *q = questionAt(item, question);
    if (!q || status < 0 || status > 2)
        return;
    // Before the mark changes: the lesson's own until a report is accepted.
    acceptedMark(item, question, *q);
    (*q)["selectedCorrect"] = status == 1;
    (*q)["selectedError"] = status == 2;
    // Taking a mark away stays local: "status" goes back to 0 and no report is sent.
    if (status == 0) {
        (*q)["status"] = 0;
        notifyListeners();
        return;
    }
    const QString questionId = json::shown(json::member(*q, "question_id"));
    const QString qtype = json::shown(json::member(this->item(item), "name"));
    questionAnswer(qint64(lessonId), qtype, questionId, status, item, question);
}

void LessonProvider::toggleSolution(int item, int question)
{
    Json *q = questionAt(item, question);
    if (!q)
        return;
    (*q)["selectedSolution"] = (*q)["selectedSolution"] != true;
    // Closes the other solutions if this one has just opened, and notifies in both cases.
    changeSolutionSelect(item, question);
}

void LessonProvider::changeSolutionSelect(int item, int question)
{
    Json *q = questionAt(item, question);
    // Closing a solution leaves the others alone. With question 2 of 4 just opened, the loop
    // closes 0, 1 and 3.
    if (q && (*q)["selectedSolution"] == true) {
        Json &data = _itemList[size_t(item)]["data"];
        for (int i = 0; i < int(data.size()); ++i) {
            if (i != question && data[size_t(i)].is_object())
                data[size_t(i)]["selectedSolution"] = false;
        }
    }
    notifyListeners();
}

void LessonProvider::selectVideoExplanation(int item, int question, int video)
{
    Json *q = questionAt(item, question);
    if (!q)
        return;
    Json &videos = (*q)["question_video"];
    if (!videos.is_array() || video < 0 || video >= int(videos.size()) || !videos[size_t(video)].is_object())
        return;
    Json &chosen = videos[size_t(video)];
    chosen["sVideoE"] = true;
    // Without a decimal question id the chat has nothing to be about.
    const std::optional<qint64> id = json::integer(json::member(chosen, "question_id"));
    // Both branches end in changeAI(), whose notification also shows the "sVideoE" flag set above.
    if (id)
        changeAI(json::member(chosen, "ai_enable") == true, *id);
    else
        changeAI(false, 0);
}

void LessonProvider::resetExercise(int item)
{
    if (item < 0 || item >= itemCount())
        return;
    Json &entry = _itemList[size_t(item)];
    if (!lesson_reading::isType(entry, "exercise"))
        return;
    // Hides the answers, closes the solutions and clears the video flags; the student's marks
    // stay.
    entry["selectedRegardAnswer"] = false;
    if (Json &data = entry["data"]; data.is_array()) {
        for (Json &question : data) {
            if (!question.is_object())
                continue;
            question["selectedSolution"] = false;
            // For a question without videos this is null, and the loop runs zero times.
            for (Json &video : question["question_video"]) {
                if (video.is_object())
                    video["sVideoE"] = false;
            }
        }
    }
    notifyListeners();
}

void LessonProvider::questionAnswer(qint64 lessonId, const QString &qtype, const QString &questionId,
                                    int status, int item, int question)
{
    // Shows the new mark at once, before the service has answered.
    notifyListeners();
    const QString key = markKey(item, question);
    const quint64 visit = _markVisit;
    ReportedValues::Handlers handlers;
    // Only a report accepted during the same visit becomes the mark that a later failure falls
    // back to.
    handlers.onResult = [this, key, visit, status](const Json &result) {
        if (visit == _markVisit && !json::isErrorMap(result))
            _acceptedMarks.insert(key, status);
    };
    // Clears both tap flags and puts the accepted mark in "status". The question is found by its
    // indices again because the lists may have changed since the report was sent.
    handlers.undo = [this, item, question](const Json &accepted) {
        Json *q = questionAt(item, question);
        if (!q)
            return;
        (*q)["selectedCorrect"] = false;
        (*q)["selectedError"] = false;
        (*q)["status"] = accepted;
        notifyListeners();
    };
    // Queued behind a report still out: every mark is sent, in order.
    QuestionAnswer{lessonId, qtype, questionId, status}.report(
        _marks, key, acceptedMark(item, question, Json()), this, std::move(handlers));
}

// Chat.

void LessonProvider::sendQuestion()
{
    if (_waitingAnswer != 0) {
        Toast::show(this, QStringLiteral("请耐心等待上一个答案"));
        return;
    }
    if (_inputText.isEmpty()) {
        Toast::show(this, QStringLiteral("请输入问题"));
        return;
    }
    // Copied because the input is cleared before getAnswer() needs the text.
    const QString text = _inputText;
    addQuestions(text);
    _inputText.clear();
    _waitingAnswer = 1;
    // The first question of a conversation goes out with an empty history; later ones carry the
    // history of the last accepted reply as JSON text.
    const QString history = _chatHistory.empty() ? QString() : json::qs(json::dump(_chatHistory));
    getAnswer(history, text, _chatQuestionId);
}

void LessonProvider::getAnswer(const QString &history, const QString &content, qint64 questionId)
{
    Json params = Json::object();
    params["id"] = questionId;
    params["content"] = json::str(content);
    params["history"] = json::str(history);
    const quint64 generation = _chatGeneration;
    // Queued behind a question still out, whose reply no longer counts once the chat was emptied.
    SerialCalls::instance().call(QStringLiteral("chat"), params, this, [this, generation](const Json &reply) {
        // A question sent in generation 5 is dropped here if the chat was emptied meanwhile and
        // now stands at 6.
        if (generation != _chatGeneration)
            return;
        const Json &replied = json::member(reply, "history");
        if (!replied.is_array())
            return;
        if (replied.empty()) {
            qDebug().noquote() << "数据解析异常: the reply's \"history\" is empty";
            return;
        }
        // Every entry is checked before any member changes, so an unreadable history never
        // replaces the one held.
        for (const Json &entry : replied) {
            if (!entry.is_object()) {
                qDebug().noquote() << "数据解析异常: an entry of \"history\" is not a map";
                return;
            }
        }
        const Json &last = json::member(replied.back(), "content");
        if (!last.is_string()) {
            qDebug().noquote() << "数据解析异常: the last entry of \"history\" has no \"content\" text";
            return;
        }
        const QString answer = json::text(last);
        qDebug().noquote() << "answers==== " + answer;
        _inputText.clear();
        _waitingAnswer = 0;
        // The reply's history replaces ours whole, and goes back to the service with the next
        // question.
        _chatHistory = replied;
        addAnswers(answer);
    });
}

void LessonProvider::scrollLater()
{
    // The request follows the row: callers notify first, which refreshes the chat model, and the
    // view is asked to scroll only after scrollDelay.
    Scheduler::instance().after(this, scrollDelay, [this] { Q_EMIT scrollToEndRequested(); });
}

void LessonProvider::addQuestions(const QString &text)
{
    _chatQuestions.append(text);
    notifyListeners();
    scrollLater();
}

void LessonProvider::addAnswers(const QString &text)
{
    _chatAnswers.append(text);
    notifyListeners();
    scrollLater();
}

QString LessonProvider::letter(int position)
{
    return option::label(position);
}

#include "moc_lesson_provider.cpp"
