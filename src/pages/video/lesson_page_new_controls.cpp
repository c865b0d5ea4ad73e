/*
 * Turns taps and reports from the content views into calls on the lesson holder and the player.
 * Moving to another item takes two steps in a fixed order: changePage stores the new index in the
 * holder, then _nextVideo or _previousVideo reads it back and moves the player. The player does
 * not exist before start() has run, so handlers that call it directly check the pointer first.
 */
#include "pages/video/lesson_page_new_state.h"

#include "components/toast.h"
#include "pages/video/lesson_page_new_items.h"
#include "pages/video/lesson_player.h"
#include "providers/lesson_new_provider.h"
#include "routes/navigator.h"
#include "utils/event_bus.h"

#include <QDebug>
#include <QJSValue>

// The control row, the continue button and the side panel.

void LessonPageNewState::playTapped()
{
    EventBus::instance().fireNamed(QStringLiteral("playOrPause"));
    if (holder().tabIndex() == 1) {
        holder().unfocusInput();
        holder().closeAi();
    }
}

void LessonPageNewState::aiContinue()
{
    playTapped();
}

void LessonPageNewState::handsUpTapped()
{
    // The count is checked before current() is read below, so an empty lesson never gets as far as
    // asking for an item's id.
    if (!_player || holder().tabIndex() == 1 || holder().itemCount() == 0)
        return;
    _player->pause();
    holder().cleanAiData();
    holder().changeAI(true, json::integer(json::member(current(), "id")).value_or(0));
    holder().changeAiType(0);
    holder().changeTab();
}

void LessonPageNewState::speedTapped()
{
    holder().changeVideoSpeed();
    if (_player)
        _player->setRate(holder().videoSpeed());
}

void LessonPageNewState::resolutionTapped()
{
    resetCountdown();
    holder().changeVideoMode();
    // The new mode is kept by the holder in every case, but the playlist is reopened only while a
    // lesson video is shown. The position is read here, before reopening, so that playback can
    // return to it.
    if (holder().contentKind() == LessonNewProvider::VideoContent)
        setSDVideo(holder().position());
}

void LessonPageNewState::continueTapped()
{
    setShowContinue(false);
    if (holder().tabIndex() == 1)
        holder().setTabIndex(0);
    // With 5 items, index 3 moves on to 4, while index 4 is the last and only pauses the player.
    if (!isLast()) {
        holder().changePage(holder().currentIndex() + 1);
        _nextVideo();
    } else if (_player) {
        _player->pause();
    }
}

void LessonPageNewState::previousTapped()
{
    if (holder().currentIndex() <= 0)
        return;
    resetCountdown();
    holder().changePage(holder().currentIndex() - 1);
    _previousVideo();
}

void LessonPageNewState::nextTapped()
{
    if (isLast())
        return;
    resetCountdown();
    holder().changePage(holder().currentIndex() + 1);
    _nextVideo();
}

void LessonPageNewState::tabTapped(int index)
{
    if (index == 0) {
        holder().changeTab();
        return;
    }
    if (_player)
        _player->pause();
    const Json &item = current();
    if (holder().tabIndex() != 1) {
        if (currentIsVideo()) {
            holder().cleanAiData();
            holder().changeAI(true, json::integer(json::member(item, "id")).value_or(0));
            holder().changeAiType(0);
            holder().changeTab();
        } else {
            Toast::show(this, QStringLiteral("嘘~AI老师还没就位呢"));
        }
    }
    // Runs after the block above, so it can replace the 0 set there: a video whose name contains
    // "课后小测" ends with type 1. Without a match the type stays as it was.
    if (const std::optional<int> type = aiTypeFor(lesson_items::nameOf(item), lesson_items::typeOf(item)))
        holder().changeAiType(*type);
}

void LessonPageNewState::changeCatalogExpand(int chapter)
{
    holder().changeCatalogExpand(chapter);
}

void LessonPageNewState::changeCatalogSubItem(int index)
{
    holder().changeCatalogSubItem(index);
}

void LessonPageNewState::cleanAiData()
{
    holder().cleanAiData();
}

// What the content views report.

void LessonPageNewState::quizFinished()
{
    setShowContinue(true);
}

void LessonPageNewState::toAi()
{
    holder().setTabIndex(1);
}

void LessonPageNewState::playExplanation(const QVariant &entry)
{
    // An object handed over from QML can arrive as a QJSValue wrapped in the variant, so it is
    // unwrapped before the conversion to Json.
    playExplanation(
        json::fromVariant(entry.canConvert<QJSValue>() ? entry.value<QJSValue>().toVariant() : entry));
}

void LessonPageNewState::playExplanation(const Json &entry)
{
    resetCountdown();
    const bool hd = holder().isHD();
    const QString url =
        json::shown(json::member(entry, hd ? "site_hd" : "site")) + json::shown(json::member(entry, "src"));
    const QStringList hdUrls = holder().exerciseVideoUrls();
    const QStringList sdUrls = holder().exerciseNoHDVideoUrls();
    // The lookup is by exact text: site "a/" and src "b.mp4" must appear in the list as "a/b.mp4".
    const int index = int((hd ? hdUrls : sdUrls).indexOf(url));
    if (index < 0) {
        qDebug().noquote() << "explanation video not among the exercise's videos:" << url;
        return;
    }
    const QString titleIcon = json::shown(json::member(entry, "title_icon"));
    QVariantMap properties;
    properties.insert(QStringLiteral("hdUrls"), hdUrls);
    properties.insert(QStringLiteral("sdUrls"), sdUrls);
    properties.insert(QStringLiteral("startIndex"), index);
    properties.insert(QStringLiteral("isHD"), hd);
    properties.insert(QStringLiteral("showTitle"), !titleIcon.isEmpty());
    properties.insert(QStringLiteral("titleIcon"), titleIcon);
    Navigator::instance().showDialog(QStringLiteral("ExerciseVideo"), properties, this);
}
