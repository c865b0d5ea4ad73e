/*
 * Decides whether a question's options share one row, fill two rows or stand one per line, and
 * gives the view their labelled texts grouped by row. The setters lead to changed(), which drops
 * the cached plan, and update() rebuilds it: measure() each option, choose() by the widest, then
 * split() the indexes. The plan's getters call update() as well, so a plan is also worked out when
 * nothing was ever set. Between classBegin() and componentComplete() nothing is computed.
 */
#include "components/video_components/option_layout.h"

#include "platform/html/html_fragment.h"
#include "utils/option_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <cmath>

OptionLayoutPlan::OptionLayoutPlan(QObject *parent) : QObject(parent) {}

void OptionLayoutPlan::classBegin()
{
    _complete = false;
}

void OptionLayoutPlan::componentComplete()
{
    _complete = true;
    changed();
}

QString OptionLayoutPlan::label(int index)
{
    return option::label(index);
}

QString OptionLayoutPlan::displayText(int index, const QString &text)
{
    return option::displayText(index, text);
}

OptionLayoutPlan::Arrangement OptionLayoutPlan::choose(qreal widest, qreal available)
{
    if (std::isnan(widest) || std::isnan(available))
        return OnePerLine;
    // With 1200 available, a widest option of up to 300 gives one row, up to 600 two rows, and
    // anything wider one per line. The quarter applies whatever the number of options.
    if (widest <= available / 4)
        return OneRow;
    if (widest <= available / 2)
        return TwoRows;
    return OnePerLine;
}

QList<QList<int>> OptionLayoutPlan::split(int count, Arrangement arrangement)
{
    QList<QList<int>> rows;
    if (count <= 0)
        return rows;
    auto range = [](int from, int to) {
        QList<int> r;
        for (int i = from; i < to; ++i)
            r.append(i);
        return r;
    };
    switch (arrangement) {
    case OneRow:
        rows.append(range(0, count));
        break;
    case TwoRows: {
        // The first row takes the extra option: five options split into 0 to 2 and 3 to 4. A
        // single option fills the first row, and the check below then avoids an empty second one.
        const int first = (count + 1) / 2;
        rows.append(range(0, first));
        if (first < count)
            rows.append(range(first, count));
        break;
    }
    case OnePerLine:
        for (int i = 0; i < count; ++i)
            rows.append(QList<int>{i});
        break;
    }
    return rows;
}

qreal OptionLayoutPlan::measure(const QString &display) const
{
    QFont font(_measureFamily);
    // QFont takes only whole pixel sizes above zero, so the size is rounded and kept at 1 or more.
    font.setPixelSize(qMax(1, qRound(_measureSize)));
    // One line, unbounded, left to right; characters the family lacks come from fallbacks.
    const qreal width = QFontMetricsF(font).horizontalAdvance(HtmlFragment::stripTags(display));

    qreal result = width + _padding;
    // Markup for a formula says little about its drawn width, so the padded width is doubled as an
    // allowance. The picture allowance comes afterwards and is not doubled: with the default
    // settings, a text of 100 counts as 130, with a formula as 260, and with a picture too as 310.
    if (display.contains(QLatin1String("<tex>")) || display.contains(QLatin1String("\\frac")) ||
        display.contains(QLatin1String("\\sqrt")) || display.contains(QLatin1String("\\int")))
        result *= 2;
    if (display.contains(QLatin1String("<img")) || display.contains(QLatin1String("<image")))
        result += _pictureExtra;
    return result;
}

qreal OptionLayoutPlan::availableWidth() const
{
    if (std::isfinite(_parentWidth) && _parentWidth > 0)
        return _parentWidth;
    return _screenWidth - _insets;
}

void OptionLayoutPlan::update() const
{
    // The getters are const and may trigger this work, which is why the cached results are
    // mutable.
    if (_valid || !_complete)
        return; // while QML sets the inputs one by one, nothing is worked out
    _valid = true;
    qreal widest = 0;
    for (int i = 0; i < _options.size(); ++i)
        widest = qMax(widest, measure(displayText(i, _options.at(i).toString())));
    _maxOptionWidth = widest;
    _arrangement = choose(widest, availableWidth());
    QVariantList out;
    for (const QList<int> &row : split(int(_options.size()), Arrangement(_arrangement))) {
        QVariantList cells;
        for (int i : row)
            cells.append(displayText(i, _options.at(i).toString()));
        out.append(QVariant(cells));
    }
    _rows = out;
}

qreal OptionLayoutPlan::maxOptionWidth() const
{
    update();
    return _maxOptionWidth;
}

int OptionLayoutPlan::arrangement() const
{
    update();
    return _arrangement;
}

QVariantList OptionLayoutPlan::rows() const
{
    update();
    return _rows;
}

void OptionLayoutPlan::changed()
{
    Q_EMIT inputChanged();
    // The old rows are kept for comparison, so rowsChanged goes out only if the texts or their
    // grouping differ: a slightly narrower screen that leads to the same arrangement keeps the
    // cells. Without an earlier valid plan there is nothing to compare with, and the signal is
    // sent regardless.
    const bool had = _valid;
    const QVariantList rows = _rows;
    _valid = false;
    if (!_complete)
        return;
    update();
    Q_EMIT planChanged();
    if (!had || rows != _rows)
        Q_EMIT rowsChanged();
}

// Each setter returns early on an equal value, so a binding that yields the same result again
// causes neither a new measurement nor a signal.
#define KALVO_SETTER(name, member, type)                                                                     \
    void OptionLayoutPlan::name(type value)                                                                  \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        changed();                                                                                           \
    }

KALVO_SETTER(setOptions, _options, const QVariantList &)
KALVO_SETTER(setParentWidth, _parentWidth, qreal)
KALVO_SETTER(setScreenWidth, _screenWidth, qreal)
KALVO_SETTER(setInsets, _insets, qreal)
KALVO_SETTER(setMeasureFamily, _measureFamily, const QString &)
KALVO_SETTER(setMeasureSize, _measureSize, qreal)
KALVO_SETTER(setPadding, _padding, qreal)
KALVO_SETTER(setPictureExtra, _pictureExtra, qreal)
#undef KALVO_SETTER

#include "moc_option_layout.cpp"
