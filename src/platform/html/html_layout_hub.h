#pragma once

#include "platform/html/html_layout_parts.h"

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPainter>
#include <QThreadPool>

// The layout threads, the results kept for views made again, and the way back to the UI
// thread. Lives on the UI thread for the run.
class HtmlLayoutHub : public QObject
{
public:
    static HtmlLayoutHub &instance()
    {
        static HtmlLayoutHub *hub = [] {
            auto *h = new HtmlLayoutHub;
            h->moveToThread(QCoreApplication::instance()->thread());
            return h;
        }();
        return *hub;
    }

    quint64 add(HtmlLayout *layout)
    {
        const quint64 id = ++_lastId;
        _layouts.insert(id, layout);
        return id;
    }
    void remove(quint64 id) { _layouts.remove(id); }

    void start(quint64 id, const html_layout_detail::Params &params, quint64 generation,
               std::shared_ptr<std::atomic_bool> cancel, std::vector<html_layout_detail::Tiles> earlier)
    {
        ++_inFlight;
        _pool.start([this, id, params, generation, cancel, earlier = std::move(earlier)] {
            std::shared_ptr<html_layout_detail::Result> result;
            if (!cancel->load())
                result = html_layout_detail::compute(params, cancel.get(), earlier);
            if (result)
                result->moveToThread(thread());
            // The UI thread is its only owner from here on.
            QMetaObject::invokeMethod(
                this,
                [this, id, result = std::move(result), generation]() mutable {
                    --_inFlight;
                    if (!result)
                        return;
                    if (HtmlLayout *layout = _layouts.value(id))
                        layout->deliver(result, generation);
                    retire(std::move(result)); // when the view did not take it
                },
                Qt::QueuedConnection);
        });
    }
    int inFlight() const { return _inFlight; }

    // A result let go of on the UI thread. Freeing the documents and pictures of a long text
    // takes time in step with its length, so the last owner frees it on a layout thread.
    void retire(std::shared_ptr<const html_layout_detail::Result> result)
    {
        if (!result || result.use_count() > 1 || _closing)
            return; // another view or the cache still shows it, or it goes here as the run ends
        // Only this thread shared it; the documents leave it so that another may delete them.
        const_cast<html_layout_detail::Result &>(*result).moveToThread(nullptr);
        _pool.start([result = std::move(result)]() mutable { result.reset(); });
    }
    bool allSettled() const
    {
        for (const HtmlLayout *layout : _layouts)
            if (!layout->settled())
                return false;
        return true;
    }

    // Results are shared only when nothing in them is still to come.
    std::shared_ptr<const html_layout_detail::Result> cached(const QString &key)
    {
        Entry *entry = _cache.object(key);
        if (!entry)
            return nullptr;
        for (const auto &p : entry->result->pictures) {
            if (p.url.isEmpty())
                continue;
            const PictureLoader::Entry now = PictureLoader::instance().entry(p.url);
            if (now.state != p.state || now.image.cacheKey() != p.image.cacheKey()) {
                _cache.remove(key);
                return nullptr;
            }
        }
        return entry->result;
    }
    void keep(const QString &key, std::shared_ptr<const html_layout_detail::Result> result)
    {
        if (!result->complete())
            return;
        const qsizetype cost = qMax<qsizetype>(1, result->bytes / 1024);
        _cache.insert(key, new Entry{std::move(result)}, cost);
    }
    void clearCache() { _cache.clear(); }

private:
    HtmlLayoutHub() : _cache(48 * 1024) // kB
    {
        // Qt makes its table for blending text at the first text drawn, with no lock: two layout
        // threads drawing their first text at once could each make one, and lose one (or free
        // it under the other). One letter drawn here makes it before either starts.
        QImage letter(16, 16, QImage::Format_ARGB32_Premultiplied);
        letter.fill(Qt::transparent);
        QPainter(&letter).drawText(QPointF(0, 12), QStringLiteral("x"));
        // Layout threads live for the run, so that their fonts stay loaded.
        _pool.setMaxThreadCount(2);
        _pool.setExpiryTimeout(-1);
        _pool.setObjectName(QStringLiteral("html layout"));
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            _closing = true; // nothing runs on the layout threads while the application goes
            _pool.clear();
            _pool.waitForDone();
        });
    }

    struct Entry
    {
        std::shared_ptr<const html_layout_detail::Result> result;
    };

    QThreadPool _pool;
    QHash<quint64, HtmlLayout *> _layouts;
    QCache<QString, Entry> _cache;
    quint64 _lastId = 0;
    int _inFlight = 0;
    bool _closing = false;
};
