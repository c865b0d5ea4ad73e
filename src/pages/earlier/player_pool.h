#pragma once

#include "utils/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class MediaPlayer;

// The players of a lesson's videos around the item on screen: one per video item within
// `reach` items of the current one. Each is opened paused and kept lean while it waits; the
// page makes the one shown play. A player here is also its own controller: a view shows it
// through its `player` property.
//
// The pool owns its players and releases each one itself, when its item leaves the window
// and when the pool is emptied or destroyed.
class PlayerPool : public QObject
{
    Q_OBJECT

public:
    static constexpr int reach = 2;

    struct Item
    {
        bool video = false;
        QString url; // the media address of a video item
    };
    // A lesson item as the pool sees it: a "video" plays its data's "site_hd" followed by "src".
    static Item itemOf(const Json &lessonItem);
    static QList<Item> itemsOf(const Json &itemList);

    explicit PlayerPool(QObject *parent = nullptr);
    ~PlayerPool() override;

    void setItems(QList<Item> items);
    int itemCount() const { return int(_items.size()); }

    // The current item first, then one and two items to either side.
    void initPlayers(int currentIndex);
    // A player for a video item not in the pool yet, opened paused.
    void initializePlayer(int index);
    // After the current item has changed: the window follows it, and players of items now
    // more than `reach` away are released.
    void managePlayers(int currentIndex);
    void disposePlayer(int index);
    void disposeAll();

    // The player shown on `index` plays at `rate`, no longer lean; every other one is paused
    // and lean. Nothing plays when `index` has no player.
    void follow(int index, double rate);

    MediaPlayer *player(int index) const;
    // The items that have a player, in the order their players were made.
    QList<int> indexes() const;
    int size() const { return int(_players.size()); }

Q_SIGNALS:
    // A player was made for item `index` (before its open).
    void playerMade(int index, MediaPlayer *player);
    // A player was added or released.
    void playersChanged();

private:
    QList<Item> _items;
    std::vector<std::pair<int, MediaPlayer *>> _players;
};
