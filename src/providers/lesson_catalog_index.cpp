/*
 * Converts between an item's flat position and its chapter and place, using the ascending list of
 * chapter starts, and sets the catalogue's open and highlighted flags. Lookups answer -1 or 0 for
 * positions that do not exist, and the flag methods build on those answers.
 */
#include "providers/lesson_catalog_index.h"

#include <algorithm>

LessonCatalogIndex::LessonCatalogIndex(std::vector<int> chapterFirst, int itemCount)
    : _chapterFirst(std::move(chapterFirst)), _itemCount(std::max(itemCount, 0))
{}

int LessonCatalogIndex::chapterFirstItem(int chapter) const
{
    if (chapter < 0 || chapter >= chapterCount())
        return -1;
    return _chapterFirst[size_t(chapter)];
}

int LessonCatalogIndex::chapterItemCount(int chapter) const
{
    const int first = chapterFirstItem(chapter);
    if (first < 0)
        return 0;
    // The last chapter has no successor and ends at the item count. With starts {0, 3, 3} and 5
    // items the chapters hold 3, 0 and 2.
    const int end = chapter + 1 < chapterCount() ? _chapterFirst[size_t(chapter) + 1] : _itemCount;
    return end - first;
}

std::pair<int, int> LessonCatalogIndex::placeOfItem(int index) const
{
    if (!holdsItem(index))
        return {-1, -1};
    // The last chapter starting at or before the item: empty chapters before it start there too.
    const auto after = std::upper_bound(_chapterFirst.begin(), _chapterFirst.end(), index);
    // With starts {0, 3, 3}, item 3 finds the end of the list, so the chapter is 3 - 1 = 2 and not
    // the empty chapter 1.
    const int chapter = int(after - _chapterFirst.begin()) - 1;
    if (chapter < 0)
        return {-1, -1};
    return {chapter, index - _chapterFirst[size_t(chapter)]};
}

int LessonCatalogIndex::flatIndex(int chapter, int item) const
{
    // An unknown chapter counts 0 items, so this test refuses it too, before the list is read.
    if (item < 0 || item >= chapterItemCount(chapter))
        return -1;
    return _chapterFirst[size_t(chapter)] + item;
}

bool LessonCatalogIndex::isListed(const Json &item)
{
    // Any value other than null or false takes the item out of the catalogue.
    const Json &mark = json::member(item, "is_exercise");
    return mark.is_null() || mark == false;
}

bool LessonCatalogIndex::toggleChapter(Json &chapters, int chapter)
{
    if (!chapters.is_array() || chapter < 0 || chapter >= int(chapters.size()))
        return false;
    // Read before the loop, which overwrites this very flag.
    const bool wasOpen = chapters[size_t(chapter)]["selected"] == true;
    for (int c = 0; c < int(chapters.size()); ++c)
        chapters[size_t(c)]["selected"] = c == chapter && !wasOpen;
    return true;
}

bool LessonCatalogIndex::toggleItem(const Flags &flags, int index) const
{
    if (!holdsItem(index))
        return false;
    const bool wasSelected = flags(index)["selected"] == true;
    for (int i = 0; i < _itemCount; ++i)
        flags(i)["selected"] = i == index && !wasSelected;
    return true;
}

void LessonCatalogIndex::follow(Json &chapters, const Flags &flags, int index) const
{
    for (int i = 0; i < _itemCount; ++i)
        flags(i)["selected"] = i == index;
    if (!chapters.is_array())
        return;
    // For an unknown item this is -1, which equals no chapter, so all of them close.
    const int chapter = chapterOfItem(index);
    for (int c = 0; c < int(chapters.size()); ++c)
        chapters[size_t(c)]["selected"] = c == chapter;
}
