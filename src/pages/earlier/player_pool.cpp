/*
 * Keeps a small window of video players around the current lesson item, so neighbours are already
 * open when the page moves. The address list set by setItems decides which indexes can get a
 * player. initPlayers fills the first window, managePlayers shifts it and leaves the current
 * player paused, and follow then starts the shown one.
 */
#include "pages/earlier/player_pool.h"

#include "platform/media/media_player.h"

#include <QDebug>

PlayerPool::Item PlayerPool::itemOf(const Json &lessonItem)
{
    Item item;
    item.video = json::text(json::member(lessonItem, "type")) == QLatin1String("video");
    if (item.video) {
        const Json &data = json::member(lessonItem, "data");
        item.url = json::shown(json::member(data, "site_hd")) + json::shown(json::member(data, "src"));
    }
    return item;
}

QList<PlayerPool::Item> PlayerPool::itemsOf(const Json &itemList)
{
    QList<Item> items;
    if (itemList.is_array()) {
        for (const Json &entry : itemList)
            items.append(itemOf(entry));
    }
    return items;
}

PlayerPool::PlayerPool(QObject *parent) : QObject(parent) {}

PlayerPool::~PlayerPool()
{
    // The list is emptied before the first release, so a lookup made during the teardown finds no
    // half-destroyed player.
    for (const auto &[index, player] : std::exchange(_players, {})) {
        player->release();
        delete player;
    }
}

void PlayerPool::setItems(QList<Item> items)
{
    // Players already made keep their index and the address they were opened with; the new list
    // counts only for players made later.
    _items = std::move(items);
}

void PlayerPool::initPlayers(int currentIndex)
{
    // Nearest items come first: with ten videos and current item 5 the order is 5, 4, 6, 3, 7.
    initializePlayer(currentIndex);
    for (int d = 1; d <= reach; ++d) {
        if (currentIndex - d >= 0)
            initializePlayer(currentIndex - d);
        if (currentIndex + d < itemCount())
            initializePlayer(currentIndex + d);
    }
}

void PlayerPool::initializePlayer(int index)
{
    // A second call for the same item does nothing, and the range is checked before at(), which
    // requires a valid index.
    if (player(index) || index < 0 || index >= itemCount() || !_items.at(index).video)
        return;
    auto *p = new MediaPlayer(this);
    // Before the open: an address that is refused is told at once.
    connect(p, &MediaPlayer::errorOccurred, this, [index](const QString &message) {
        qDebug().noquote() << "Player " + QString::number(index) + " error: " + message;
    });
    // Listed before the signal and the opening, so handlers already find the player through
    // player(index).
    _players.emplace_back(index, p);
    Q_EMIT playerMade(index, p);
    p->setLean(true);
    p->open(_items.at(index).url, false);
    Q_EMIT playersChanged();
}

void PlayerPool::managePlayers(int currentIndex)
{
    if (MediaPlayer *current = player(currentIndex))
        current->pause();
    for (int i = currentIndex - reach; i <= currentIndex + reach; ++i) {
        if (i >= 0 && i < itemCount())
            initializePlayer(i);
    }
    // indexes() returns a copy, so disposePlayer can erase entries during the loop. Moving from
    // item 2 to 3 makes 5 and releases 0.
    for (int index : indexes()) {
        if (qAbs(index - currentIndex) > reach)
            disposePlayer(index);
    }
}

void PlayerPool::disposePlayer(int index)
{
    const auto it =
        std::find_if(_players.begin(), _players.end(), [index](const auto &e) { return e.first == index; });
    if (it == _players.end())
        return;
    MediaPlayer *p = it->second;
    // Out of the list before the release, so a lookup from then on finds nothing.
    _players.erase(it);
    p->release();
    // Views may still hold it until they are told: they see a released player meanwhile.
    p->deleteLater();
    Q_EMIT playersChanged();
}

void PlayerPool::disposeAll()
{
    for (int index : indexes())
        disposePlayer(index);
}

void PlayerPool::follow(int index, double rate)
{
    // The others are paused before the shown one starts, so two videos don't sound together.
    for (const auto &[i, p] : _players) {
        if (i == index)
            continue;
        p->pause();
        p->setLean(true);
    }
    if (MediaPlayer *shown = player(index)) {
        shown->setLean(false);
        shown->setRate(rate);
        shown->play();
    }
}

MediaPlayer *PlayerPool::player(int index) const
{
    for (const auto &[i, p] : _players) {
        if (i == index)
            return p;
    }
    return nullptr;
}

QList<int> PlayerPool::indexes() const
{
    QList<int> list;
    for (const auto &[i, p] : _players)
        list.append(i);
    return list;
}

#include "moc_player_pool.cpp"
