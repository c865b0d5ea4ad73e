/*
 * Carries out the page's controls: moving between items, playing and seeking, closing
 * explanations, and handing panel and chat taps to the holder. Next and previous prepare the
 * target item and then ask the page view to move by signal; pageReported() leads to
 * _handlePageChange(), which switches the current index and the item players. A catalog choice
 * makes that switch itself, without waiting for a report. The current index, the player slots and
 * the explanation players are state shared with the rest of the class.
 */
#include "pages/earlier/earlier_page_state.h"

#include "pages/earlier/earlier_page_model.h"
#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"
#include "utils/scheduler.h"

#include <QDateTime>
#include <QDebug>
#include <cmath>

// The frame's controls.

void EarlierPageState::followChat(int index)
{
    const Json &item = itemAt(index);
    const Json &enabled = json::member(item, "ai_enable");
    const Json &questionId = json::member(item, "question_id");
    const auto empty = [](const Json &value) {
        return value.is_null() || (value.is_string() && value.get<std::string>().empty());
    };
    // An id that does not read as an integer turns the chat off, just as an empty flag or id does.
    const std::optional<qint64> id = json::integer(questionId);
    if (empty(enabled) || empty(questionId) || !id) {
        holder().changeAI(false, 0);
        return;
    }
    // The flag may come as a boolean or as a number, so true and 1 are both accepted.
    holder().changeAI(enabled == true || json::isNumber(enabled, 1), *id);
}

void EarlierPageState::resetExercise(int index)
{
    if (!isType(index, "exercise"))
        return;
    holder().resetExercise(index);
    holder().resetAnswerTab();
}

void EarlierPageState::_resetExerciseSelect(int index)
{
    // The callers check their target against the slots, not the items, so the item range is
    // checked here before the item is read.
    if (index < 0 || index >= itemCount())
        return;
    followChat(index);
    resetExercise(index);
}

bool EarlierPageState::requestMove(int index, bool animated)
{
    // The slots are empty while a lesson loads, so the index must fit them as well as the items.
    // Success means the move was asked for; _currentIndex is not changed here.
    if (!_pageViewAttached || index < 0 || index >= itemCount() || index >= int(_controllers.size()))
        return false;
    Q_EMIT moveRequested(index, animated);
    return true;
}

void EarlierPageState::_nextVideo()
{
    if (!nextActive() || !_pageViewAttached || _currentIndex + 1 >= int(_controllers.size()))
        return;
    const int target = _currentIndex + 1;
    // Ready before the page view starts its move: the page it builds shows the item as it is.
    _resetExerciseSelect(target);
    requestMove(target, true);
}

void EarlierPageState::_previousVideo()
{
    if (!previousActive() || !_pageViewAttached || _currentIndex - 1 >= int(_controllers.size()))
        return;
    const int target = _currentIndex - 1;
    _resetExerciseSelect(target);
    requestMove(target, true);
}

void EarlierPageState::previousTapped()
{
    _previousVideo();
}

void EarlierPageState::nextTapped()
{
    _nextVideo();
}

void EarlierPageState::continueTapped()
{
    _nextVideo();
}

void EarlierPageState::backTapped()
{
    const int index = _currentIndex;
    // Back has two meanings: with an explanation open it closes that and stays on the page,
    // otherwise it leaves.
    if (!explanationOpen()) {
        leave();
        return;
    }
    // Closes the explanation: every open video of the item is marked closed, and the chat
    // follows each as the student had chosen it.
    Json item = itemAt(index);
    // The item is a copy, so clearing its flags changes nothing yet. The closed videos are
    // collected to update the chat after the holder has the whole changed item.
    std::vector<Json> closed;
    for (Json &question : item["data"]) {
        // Looking up a key in a value that is neither an object nor null would throw, so odd
        // entries are skipped first.
        if (!question.is_object() || !question["question_video"].is_array())
            continue;
        for (Json &video : question["question_video"]) {
            if (video.is_object() && video["sVideoE"] == true) {
                video["sVideoE"] = false;
                closed.push_back(video);
            }
        }
    }
    holder().changeVideoUrls(index, item);
    // The calls follow the order of the videos in the item: with two closed videos, the second
    // one's chat setting is sent last.
    for (const Json &video : closed) {
        const std::optional<qint64> id = json::integer(json::member(video, "question_id"));
        if (id)
            holder().changeAI(json::member(video, "ai_enable") == true, *id);
        else
            holder().changeAI(false, 0);
    }
    releaseExplanations();
}

void EarlierPageState::catalogChoice()
{
    const int chosen = holder().currentIndex();
    // Choosing the current item again moves nothing, but its exercise is still reset and its
    // explanation still closed.
    if (chosen != _currentIndex) {
        // A choice while the lesson loads, or of an item the pages do not hold, moves nothing.
        if (!requestMove(chosen, false))
            return;
        // The index switches at once. A later report of the same page then finds it current and
        // does not leave or start the item players a second time.
        _handlePageChange(chosen);
        followChat(_currentIndex);
    }
    resetExercise(_currentIndex);
    releaseExplanations();
}

void EarlierPageState::speedTapped()
{
    // The holder changes the speed first and the player takes the new value from it. Without a
    // shown player the choice is still kept in the holder.
    holder().changeVideoSpeed();
    if (MediaPlayer *player = shownController())
        player->setRate(holder().speed());
}

void EarlierPageState::sliderMoved(double value)
{
    if (writesDiagnostics()) {
        qDebug().noquote() << QStringLiteral("获取当前时间拖动位置 ") + QString::number(value);
        qDebug().noquote() << QStringLiteral("获取当前时间拖动时间 ") +
                                  QString::number(Scheduler::instance().now().toMSecsSinceEpoch());
    }
    MediaPlayer *player = shownController();
    if (!player)
        return;
    // The slider gives a fraction and the player takes whole positions: 1500.6 becomes 1501.
    _seekTo(qRound64(value), player);
}

void EarlierPageState::_togglePlayPause(MediaPlayer *controller)
{
    if (!controller)
        return;
    // Goes by the page's last recorded playing state, not by asking this player.
    if (_isPlaying)
        controller->pause();
    else
        controller->play();
}

void EarlierPageState::_seekTo(qint64 position, MediaPlayer *controller)
{
    if (!controller)
        return;
    controller->seek(position);
    if (writesDiagnostics())
        qDebug().noquote() << QStringLiteral("获取当前时间拖动后时间 ") +
                                  QString::number(Scheduler::instance().now().toMSecsSinceEpoch());
    // Seeking while paused also starts playback; a running player just continues from the new
    // position.
    if (!_isPlaying)
        controller->play();
}

void EarlierPageState::_pause()
{
    MediaPlayer *player = explanationPlayer();
    // The end is told more than once (the last position, then the end): one rewind and one
    // delayed pause for it.
    if (!player || _explanationPause.isActive())
        return;
    player->seek(0);
    // At its end the player stands paused whatever was reported last: the rewind plays.
    player->play();
    // The player is looked up again when the delay ends, because the explanation may have closed
    // or changed by then and a kept pointer could dangle.
    _explanationPause.start(this, explanationPauseDelay, [this] {
        if (MediaPlayer *still = explanationPlayer())
            still->pause();
    });
}

void EarlierPageState::pageReported(int index)
{
    _handlePageChange(index);
}

void EarlierPageState::_handlePageChange(int index)
{
    // Stands before the early return, so even a report of the current page closes the explanation
    // where the page asks for that.
    if (releasesExplanationOnPageChange())
        releaseExplanations();
    if (index == _currentIndex || index < 0 || index >= itemCount() || index >= int(_controllers.size()))
        return;
    if (marksCatalogOnPageChange())
        holder().videoAssociationCatalog(index);
    const int from = _currentIndex;
    // The old players are left while _currentIndex still names their item. The new index is then
    // set and announced before the new item's players start.
    leaveItemPlayers(from);
    _currentIndex = index;
    Q_EMIT viewChanged();
    startItemPlayers(from, index);
}

void EarlierPageState::_handleVideoEnd()
{
    qDebug().noquote() << QStringLiteral("播放完，切换下一页");
    // Both limits must leave room for a next item: with 5 items and 5 slots, the end of index 4
    // moves nothing.
    if (_currentIndex < itemCount() - 1 && _currentIndex < slotCount() - 1)
        _nextVideo();
}

void EarlierPageState::loadIntoSlots(std::function<void()> started)
{
    holder().initAI();
    // The old players go before the request, and with no slots until the reply, requestMove()
    // refuses every index meanwhile.
    releaseSlots();
    slotsChanged();
    holder().getLessonList(lessonId(), this, [this, started = std::move(started)](const Json &items) {
        // Released again because another load's reply may have filled the slots in the meantime;
        // resize() alone would keep those players.
        releaseSlots();
        _controllers.resize(items.size());
        // The model gets its rows, still without players, before started() can begin filling the
        // slots.
        slotsChanged();
        started();
    });
}

void EarlierPageState::pauseOnChatFocus()
{
    // Connects once however often this is called; a second connection would run chatFocused()
    // twice for one focus change.
    if (std::exchange(_chatFocusHeard, true))
        return;
    connect(&holder(), &LessonProvider::inputFocusChanged, this, [this] {
        if (holder().inputFocus())
            chatFocused();
    });
}

void EarlierPageState::chatFocused()
{
    if (MediaPlayer *player = itemPlayer(currentIndex()); player && isPlaying())
        player->pause();
    if (MediaPlayer *player = explanationPlayer(); player && isPlaying())
        player->pause();
}

bool EarlierPageState::holds(int index, MediaPlayer *player) const
{
    // Tells whether a player is still the one in its slot: false once the page has closed or the
    // slot was emptied or refilled, so late news from an old player can be told apart.
    return !_closed && player && itemPlayer(index) == player;
}

// The side panel's and the answer panel's taps, and the chat.

void EarlierPageState::tabTapped(int index)
{
    // This call and those below pass straight to the holder, which acts on them; the page changes
    // none of its own fields here.
    holder().tabTapped(index);
}

void EarlierPageState::changeCatalogExpand(int chapter)
{
    holder().changeCatalogExpand(chapter);
}

void EarlierPageState::changeCatalogSubItem(int index)
{
    holder().changeCatalogSubItem(index);
}

void EarlierPageState::answerTabTapped(int index)
{
    holder().answerTabTapped(index);
}

void EarlierPageState::markQuestion(double lessonId, int item, int question, int status)
{
    holder().markQuestion(lessonId, item, question, status);
}

void EarlierPageState::toggleSolution(int item, int question)
{
    holder().toggleSolution(item, question);
}

void EarlierPageState::selectVideoExplanation(int item, int question, int video)
{
    holder().selectVideoExplanation(item, question, video);
}

void EarlierPageState::setInputText(const QString &text)
{
    holder().setInputText(text);
}

void EarlierPageState::setInputFocus(bool focus)
{
    holder().setInputFocus(focus);
}

void EarlierPageState::sendQuestion()
{
    holder().sendQuestion();
}

void EarlierPageState::clearChat()
{
    holder().clear();
}
