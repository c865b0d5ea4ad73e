#pragma once

#include "html_layout_parts.h"

#include <QStringList>
#include <atomic>

class QTextDocument;

namespace html_layout_detail {

// Builds, lays out and paints one fragment into a Result. Runs on any thread.
class Builder
{
public:
    Builder(Result &result, const std::atomic_bool *cancel)
        : r(result)
        , par(result.params)
        , _cancel(cancel)
    {
    }

    bool run();

private:
    bool cancelled() const { return _cancel && _cancel->load(std::memory_order_relaxed); }
    void buildSegment(Segment &segment, const QString &html, int index, const QStringList &formulas);
    void layoutSegments();
    int truncate(QTextDocument *doc, int budget);
    void paintImages();
    void describe();

    Result &r;
    const Params &par;
    const std::atomic_bool *_cancel;
};

} // namespace html_layout_detail
