#pragma once

#include "utils/json.h"

#include <functional>
#include <utility>
#include <vector>

// Where the chapters and the items of a lesson's catalogue stand in its flat list of items:
// chapter c holds the items from its first up to the next chapter's first (an empty chapter
// holds none). Items are addressed by their flat position, never by id.
//
// The flags the catalogue shows stay in the lesson's JSON, where each holder keeps them: a
// chapter's "selected" (open) in its chapter map, an item's "selected" (highlighted) in the map
// that `Flags` names for a flat position. The members below write them as the catalogue's taps
// and the page's moves ask.
class LessonCatalogIndex
{
public:
    // The map carrying the catalogue flags of the item at a flat position (a valid one).
    using Flags = std::function<Json &(int index)>;

    LessonCatalogIndex() = default;
    // `chapterFirst` ascending, each at most `itemCount`.
    LessonCatalogIndex(std::vector<int> chapterFirst, int itemCount);

    int chapterCount() const { return int(_chapterFirst.size()); }
    int itemCount() const { return _itemCount; }
    const std::vector<int> &chapterFirst() const { return _chapterFirst; }

    bool holdsItem(int index) const { return index >= 0 && index < _itemCount; }
    // Flat position of chapter `chapter`'s first item (the next chapter's when it is empty); -1
    // for no such chapter.
    int chapterFirstItem(int chapter) const;
    // How many items chapter `chapter` holds; 0 for no such chapter.
    int chapterItemCount(int chapter) const;
    // The chapter holding item `index`, and the item's position in it; -1 and -1 for none.
    std::pair<int, int> placeOfItem(int index) const;
    int chapterOfItem(int index) const { return placeOfItem(index).first; }
    // Flat position of item `item` of chapter `chapter`; -1 for none.
    int flatIndex(int chapter, int item) const;

    // Whether an item appears in the catalogue: one marked "is_exercise" does not.
    static bool isListed(const Json &item);

    // A tap on chapter `chapter` of `chapters`: it opens, or closes when it was open, and every
    // other chapter closes. False, with nothing changed, for no such chapter.
    static bool toggleChapter(Json &chapters, int chapter);
    // A tap on item `index`: it becomes the only highlighted item, or none is when it was the
    // highlighted one. False, with nothing changed, for no such item.
    bool toggleItem(const Flags &flags, int index) const;
    // The catalogue follows the page to item `index`: only that item is highlighted and only
    // its chapter open; for no such item, none of either.
    void follow(Json &chapters, const Flags &flags, int index) const;

private:
    std::vector<int> _chapterFirst;
    int _itemCount = 0;
};
