/*
 * Works out from the lesson holder and the current item's JSON which controls, names and pictures
 * the lesson page shows. The getters here read the holder again at each call, so they hold no
 * state that could go stale. holderChanged() compares the holder with the index, item and kind
 * last shown to pick the signals to send. It and setShowContinue() both finish with _told->tell(),
 * the latter just when its flag really changes.
 */
#include "pages/video/lesson_page_new_state.h"

#include "pages/video/lesson_page_new_items.h"
#include "providers/lesson_new_provider.h"
#include "utils/time_text.h"

#include <QRegularExpression>

namespace {

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

} // namespace

// What the views show.

bool LessonPageNewState::isVideoContent() const
{
    const int kind = holder().contentKind();
    return kind == LessonNewProvider::VideoContent || kind == LessonNewProvider::ExerciseVideoContent;
}

QString LessonPageNewState::timeText() const
{
    return formatTime(holder().lessonPosition()) + QStringLiteral(" / ") +
           formatTime(holder().totalDuration());
}

QString LessonPageNewState::speedText() const
{
    return time_text::speedLabel(holder().videoSpeed());
}

bool LessonPageNewState::isHandsUpName(const QString &name)
{
    return containsAny(name, {u"引入", u"知识精讲", u"知识梳理", u"典例剖析"});
}

bool LessonPageNewState::handsUpShown() const
{
    // The count is tested first, so current() is not asked for an item of an empty lesson.
    return holder().itemCount() > 0 && isHandsUpName(lesson_items::nameOf(current()));
}

bool LessonPageNewState::continueShown() const
{
    if (holder().itemCount() == 0 || isLast())
        return false;
    const Json &item = current();
    // An exercise with selectedRegardAnswer offers to continue by itself; in exercise video
    // content just _showContinue decides. The comparison is with a JSON true, so a 1 or the string
    // "true" does not count.
    const bool reviewShown = lesson_items::typeOf(item) == QLatin1String("exercise") &&
                             json::member(item, "selectedRegardAnswer") == true &&
                             holder().contentKind() != LessonNewProvider::ExerciseVideoContent;
    return reviewShown || _showContinue;
}

bool LessonPageNewState::hasPrevious() const
{
    return holder().currentIndex() > 0;
}

bool LessonPageNewState::hasNext() const
{
    return !isLast();
}

bool LessonPageNewState::showLogo() const
{
    return holder().contentKind() == LessonNewProvider::VideoContent &&
           !json::shown(json::member(json::member(current(), "data"), "logo")).isEmpty();
}

bool LessonPageNewState::showTitleIcon() const
{
    return holder().contentKind() == LessonNewProvider::VideoContent && !titleIcon().isEmpty();
}

QString LessonPageNewState::titleIcon() const
{
    return pictureName(json::member(json::member(current(), "data"), "title_icon"));
}

QString LessonPageNewState::currentName() const
{
    return lesson_items::nameOf(current());
}

QString LessonPageNewState::formatTime(double seconds)
{
    return time_text::unpaddedMinutesSeconds(time_text::wholeSeconds(seconds));
}

// Gives a name fit to be put into a picture path, or an empty string. "unit_2-a" passes, while
// "a/b", "a.png", an empty name and any value that is not a string give nothing. The pattern is
// static, so it is built once.
QString LessonPageNewState::pictureName(const Json &value)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!value.is_string())
        return {};
    const QString name = json::qs(value.get<std::string>());
    return plain.match(name).hasMatch() ? name : QString();
}

std::optional<int> LessonPageNewState::aiTypeFor(const QString &name, const QString &type)
{
    // The name is tested before the type, so an item of type "exercise" named "典例剖析" gives 0, not
    // 1.
    if (isHandsUpName(name))
        return 0;
    if (type == QLatin1String("exercise") || containsAny(name, {u"变式训练", u"课后小测", u"强化练习"}))
        return 1;
    return std::nullopt;
}

void LessonPageNewState::holderChanged()
{
    const int index = holder().currentIndex();
    const Json &item = current();
    // Index and kind make up the key: moving between two items with equal JSON still counts as a
    // change, while new data at the same place changes the item alone.
    const bool keyChanged = index != _shownIndex || holder().contentKind() != _shownKind;
    if (keyChanged || item != _shownItem) {
        // The stored values are renewed before the signal, so a slot that reads the item map gets
        // the new item.
        _shownIndex = index;
        _shownItem = item;
        _currentItemMap = json::toVariant(item).toMap();
        Q_EMIT currentItemChanged();
    }
    if (keyChanged) {
        _shownKind = holder().contentKind();
        Q_EMIT contentKeyChanged();
    }
    _told->tell();
}

void LessonPageNewState::setShowContinue(bool show)
{
    if (_showContinue == show)
        return;
    _showContinue = show;
    _told->tell();
}
