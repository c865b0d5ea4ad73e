/*
 * Turns the AI teacher panel's taps, typed text and timers into calls on the lesson holder, which
 * keeps the conversation and the status. The entry points for questions and prompts restart the
 * idle count and then go through ask(), which picks the bot from the holder's state and sends the
 * request. Work that must wait for drawing goes into a queue that frameDrawn() empties. The holder
 * and window may be null or disappear at any time, so the public methods test the holder before
 * using it.
 */
#include "pages/video/ai_teacher_new_widget_state.h"

#include "components/lesson/image_dialog_state.h"
#include "components/toast.h"
#include "providers/lesson_new_provider.h"
#include "utils/scheduler.h"

#include <QDebug>

const QString AiTeacherNewWidgetState::raiseBotOpening = QStringLiteral("现在学生举手了，开始！");
const QString AiTeacherNewWidgetState::stepByStep = QStringLiteral("带我一步步思考");
const QString AiTeacherNewWidgetState::emptyQuestionToast = QStringLiteral("请输入问题");
const QString AiTeacherNewWidgetState::stillAnsweringToast = QStringLiteral("请耐心等待上一个答案");

AiTeacherNewWidgetState::AiTeacherNewWidgetState(QObject *parent) : QObject(parent) {}

AiTeacherNewWidgetState::~AiTeacherNewWidgetState()
{
    _itemKeys.clear();
    if (_started)
        qDebug() << "AiTeacherNewWidget dispose";
}

// The old connection is dropped first, so a replaced holder no longer logs through this panel. A
// null holder is accepted and leaves nothing connected.
void AiTeacherNewWidgetState::setHolder(LessonNewProvider *holder)
{
    if (_holder == holder)
        return;
    QObject::disconnect(_holderConnection);
    _holder = holder;
    // The head row is built anew at every change of the holder.
    if (_holder)
        _holderConnection = connect(_holder, &Provider::changed, this, [this] {
            if (_started)
                qDebug().noquote() << "aiStatus:" + QString::number(_holder->aiStatus());
        });
    Q_EMIT holderChanged();
}

void AiTeacherNewWidgetState::setWindow(QQuickWindow *window)
{
    if (_window == window)
        return;
    QObject::disconnect(_frameConnection);
    _window = window;
    // With a threaded render loop frameSwapped comes from the render thread; the queued connection
    // runs frameDrawn() in this object's own thread, where the queue and the holder may be
    // touched.
    if (_window)
        _frameConnection = connect(_window, &QQuickWindow::frameSwapped, this,
                                   &AiTeacherNewWidgetState::frameDrawn, Qt::QueuedConnection);
    Q_EMIT windowChanged();
}

void AiTeacherNewWidgetState::componentComplete()
{
    start();
}

void AiTeacherNewWidgetState::start()
{
    // Runs once. Without a holder _started stays false, so a later call can still start the panel.
    if (_started || !_holder)
        return;
    _started = true;
    qDebug().noquote() << "aiStatus:" + QString::number(_holder->aiStatus());
    // The false lets only a conversation with aiType 0 send something here, its opening line; for
    // the other types ask() stops before sending.
    ask(QString(), false);
    countDown();
}

// Requests.

Json AiTeacherNewWidgetState::request(const QString &bot, const QString &content, const QString &info) const
{
    Json r = Json::object();
    // The info is itself JSON text, so it travels as a string inside the request rather than as a
    // nested object.
    r["info"] = json::str(info);
    r["chat_id"] = _holder->chatId();
    r["bot"] = json::str(bot);
    r["content"] = json::str(content);
    return r;
}

QString AiTeacherNewWidgetState::exerciseInfo() const
{
    Json info = Json::object();
    info["lesson_id"] = std::to_string(_holder->lessonId());
    info["question_id"] = std::to_string(_holder->questionId());
    return json::qs(json::dump(info));
}

QString AiTeacherNewWidgetState::raiseBotInfo() const
{
    const Json &item = _holder->knowledgeItem(_holder->currentIndex());
    const Json &id = json::member(item, "id");
    // The first chapter holding an item of the same id.
    QString knowledge;
    const Json &chapters = _holder->catalogList();
    // The search ends with the first chapter that yields a non-empty name. With first = 4 and a
    // count of 3, items 4, 5 and 6 are compared; a negative first skips the chapter. A null id
    // matches nothing and leaves the knowledge empty.
    for (int c = 0; c < int(chapters.size()) && knowledge.isEmpty(); ++c) {
        const int first = _holder->chapterFirstItem(c);
        for (int j = first; j >= 0 && j < first + _holder->chapterItemCount(c); ++j) {
            if (!id.is_null() && json::member(_holder->knowledgeItem(j), "id") == id) {
                knowledge = json::shown(json::member(chapters[size_t(c)], "name"));
                break;
            }
        }
    }
    Json info = Json::object();
    info["lesson_id"] = std::to_string(_holder->lessonId());
    info["knowledge"] = json::str(knowledge);
    info["link"] = json::str(json::shown(json::member(item, "name")));
    info["src"] = json::str(json::shown(json::member(json::member(item, "data"), "src")));
    info["second"] = std::to_string(_holder->position());
    return json::qs(json::dump(info));
}

QString AiTeacherNewWidgetState::infoText() const
{
    if (!_holder)
        return QString();
    return _holder->aiType() == 0 ? raiseBotInfo() : exerciseInfo();
}

// True means a request was handed to the holder. With aiType 0, empty content becomes the opening
// line. Otherwise the current item must be an exercise, and empty content is replaced only when
// kind is 2; for another kind it sends nothing.
bool AiTeacherNewWidgetState::ask(const QString &content, bool exciseRequest)
{
    if (!_holder)
        return false;
    if (_holder->aiType() != 0) {
        const Json &item = _holder->knowledgeItem(_holder->currentIndex());
        if (json::text(json::member(item, "type")) != QLatin1String("exercise"))
            return false;
        const bool stepwise = _holder->kind() == 2;
        const QString question = stepwise && content.isEmpty() ? stepByStep : content;
        const Json r = request(stepwise ? QStringLiteral("subsectionBot") : QStringLiteral("matterBot"),
                               question, exerciseInfo());
        if (question.isEmpty() || !exciseRequest)
            return false;
        _holder->sseGetAnswer(r);
    } else {
        // The second argument is false for the opening line and true for text that the caller
        // passed in.
        _holder->sseGetAnswer(request(QStringLiteral("raiseBot"),
                                      content.isEmpty() ? raiseBotOpening : content, raiseBotInfo()),
                              !content.isEmpty());
    }
    answeringAfterTheFrame();
    return true;
}

void AiTeacherNewWidgetState::answeringAfterTheFrame()
{
    // A request that has already ended (refused at once, say) leaves the panel as it is:
    // nothing would take the answering state away again.
    const quint64 generation = _holder->answerGeneration();
    // The holder can be destroyed or replaced before the frame arrives, so it is tested again
    // here. The captured generation ties the check to this request and not to a later one.
    afterNextFrame([this, generation] {
        if (!_holder || !_holder->isAnswerRunning(generation))
            return;
        _holder->changeAiStatus(1);
        _holder->setAnswering(true);
        _holder->setFinish(false);
    });
}

// Frames.

void AiTeacherNewWidgetState::afterNextFrame(std::function<void()> fn)
{
    _afterFrame.push_back(std::move(fn));
    // Asks for a frame even when nothing in the scene changed; otherwise an idle window might draw
    // none and the queue would wait.
    if (_window)
        _window->update();
}

void AiTeacherNewWidgetState::frameDrawn()
{
    std::vector<std::function<void()>> due;
    // The queue is emptied before the calls run, so a function that queues another one adds it for
    // the following frame and does not disturb this loop.
    due.swap(_afterFrame);
    for (const auto &fn : due)
        fn();
}

void AiTeacherNewWidgetState::scrollAfterTheFrame(int entry)
{
    // Two waits in a row: the next frame, then scrollDelay, before the list is asked to scroll.
    afterNextFrame([this, entry] {
        Scheduler::instance().after(this, scrollDelay,
                                    [this, entry] { Q_EMIT scrollToEntryRequested(entry); });
    });
}

// The idle count and the head.

void AiTeacherNewWidgetState::setIdleSeconds(int seconds)
{
    if (seconds == _idleSeconds)
        return;
    _idleSeconds = seconds;
    Q_EMIT idleSecondsChanged();
}

// Continues from the current _idleSeconds and does not reset it. From 60, ticks 1 to 60 bring it
// down to 0, and tick 61 sets status 2 and stops the timer. The earlier timer is cancelled first,
// or two would count down together.
void AiTeacherNewWidgetState::countDown()
{
    if (_idleTimer)
        _idleTimer->cancel();
    _idleTimer = Scheduler::instance().every(this, idleTick, [this] {
        if (_idleSeconds > 0) {
            setIdleSeconds(_idleSeconds - 1);
            return;
        }
        if (_holder)
            _holder->changeAiStatus(2);
        if (_idleTimer)
            _idleTimer->cancel();
    });
}

void AiTeacherNewWidgetState::resetCount()
{
    if (_holder)
        _holder->changeAiStatus(0);
    if (_idleTimer)
        _idleTimer->cancel();
    // Must precede countDown(), which starts from whatever value is left.
    setIdleSeconds(idleStart);
    countDown();
}

void AiTeacherNewWidgetState::headTapped()
{
    if (!_holder || _holder->aiStatus() == 3)
        return;
    _holder->changeAiStatus(3);
    // resetCount() may have changed the status before this timer fired, so an earlier one can
    // still be pending; cancelling it gives the new tap its full delay.
    if (_headTimer)
        _headTimer->cancel();
    _headTimer = Scheduler::instance().after(this, headResetDelay, [this] { resetCount(); });
}

// The input field and the prompts.

bool AiTeacherNewWidgetState::acceptsQuestion(const QString &text)
{
    // The callers have already checked the holder. This test comes first, so an empty field during
    // an answer gets the waiting toast.
    if (_holder->isAnswering()) {
        Toast::show(this, stillAnsweringToast);
        return false;
    }
    if (text.isEmpty()) {
        Toast::show(this, emptyQuestionToast);
        return false;
    }
    return true;
}

bool AiTeacherNewWidgetState::send()
{
    if (!_holder)
        return false;
    // Even a refused attempt counts as interaction and restarts the idle count.
    resetCount();
    const QString text = _holder->inputText();
    if (!acceptsQuestion(text))
        return false;
    _holder->addQuestions(text);
    _holder->unfocusInput();
    ask(text);
    _holder->setInputText(QString());
    // Targets the last entry: with 5 in the list, index 4.
    scrollAfterTheFrame(int(_holder->chatList().size()) - 1);
    return true;
}

bool AiTeacherNewWidgetState::submit()
{
    if (!_holder)
        return false;
    resetCount();
    const QString text = _holder->inputText();
    if (!acceptsQuestion(text))
        return false;
    ask(text);
    _holder->unfocusInput();
    _holder->setInputText(QString());
    scrollAfterTheFrame(int(_holder->chatList().size()) - 1);
    return true;
}

void AiTeacherNewWidgetState::followUpTapped(const QString &text, int entry)
{
    if (!_holder)
        return;
    qDebug().noquote() << "item String: " + text;
    resetCount();
    _holder->setInputText(text);
    ask(text);
    _holder->emptyFollowUps();
    _holder->setInputText(QString());
    // Targets the entry after the one whose prompt was tapped: 3 gives 4.
    scrollAfterTheFrame(entry + 1);
}

void AiTeacherNewWidgetState::stepByStepTapped()
{
    if (!_holder)
        return;
    resetCount();
    // Must come before ask(), which reads the kind to choose the bot and to replace the empty
    // content with the step-by-step prompt.
    _holder->resetBotKind(2);
    _holder->changeInitClickBot(true);
    ask(QString());
}

void AiTeacherNewWidgetState::newConversation()
{
    if (!_holder)
        return;
    _holder->resetAiData();
    ask(QString(), false);
    _itemKeys.clear();
    Q_EMIT scrollToTopRequested();
}

void AiTeacherNewWidgetState::rowBuilt(int row, int key)
{
    // A rebuilt row replaces its old number with a fresh one. Building keys -1, 0 and -1 again
    // leaves -1 with 3 and 0 with 2. The numbers are only logged, and they keep rising after a new
    // conversation clears the map.
    _itemKeys.insert(key, ++_lastKey);
    QStringList keys;
    for (auto it = _itemKeys.cbegin(); it != _itemKeys.cend(); ++it)
        keys << QStringLiteral("%1: [key#%2]").arg(it.key()).arg(it.value());
    qDebug().noquote() << QStringLiteral("index = [%1]").arg(row);
    qDebug().noquote() << "_itemKeys = {" + keys.join(QStringLiteral(", ")) + u'}';
}

void AiTeacherNewWidgetState::showImageDialog(const QString &url)
{
    ::showImageDialog(url);
}

void AiTeacherNewWidgetState::keyboardInsetChanged(qreal inset, qreal windowHeight)
{
    // With a window height of 1000, an inset of 60 does not count as a keyboard and one of 300
    // does.
    const bool visible = inset > keyboardShare * windowHeight;
    if (visible == _isKeyboardVisible)
        return;
    _isKeyboardVisible = visible;
    _keyboardHeight = inset;
    Q_EMIT keyboardChanged();
}

#include "moc_ai_teacher_new_widget_state.cpp"
