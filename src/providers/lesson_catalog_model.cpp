/*
 * Flattens a lesson's chapters and items into catalogue rows and serves them by role. refresh()
 * builds the whole list anew from the lesson's JSON and hands it to syncRows(), and data() reads
 * single fields back from the row objects.
 */
#include "providers/lesson_catalog_model.h"

#include "providers/lesson_catalog_index.h"

QVariant LessonCatalogModel::data(const QModelIndex &index, int role) const
{
    const Json &row = rowAt(index.row());
    switch (role) {
    case KindRole:
        return json::integer(json::member(row, "kind")).value_or(0);
    case ChapterIndexRole:
        return json::integer(json::member(row, "chapter")).value_or(-1);
    case ItemIndexRole:
        // A chapter row carries no item number, so it reads -1 here.
        return json::integer(json::member(row, "item")).value_or(-1);
    case NameRole:
        return json::shown(json::member(row, "name"));
    case SelectedRole:
        return json::member(row, "selected") == true;
    case ShownRole:
        return json::member(row, "shown") == true;
    default:
        return {};
    }
}

QHash<int, QByteArray> LessonCatalogModel::roleNames() const
{
    return {{KindRole, "kind"}, {ChapterIndexRole, "chapterIndex"}, {ItemIndexRole, "itemIndex"},
            {NameRole, "name"}, {SelectedRole, "selected"},         {ShownRole, "shown"}};
}

void LessonCatalogModel::refresh(const Json &chapters, const std::vector<int> &chapterFirst,
                                 const Json &items)
{
    const LessonCatalogIndex index(chapterFirst, int(items.size()));
    Json rows = Json::array();
    // With starts {0, 2} and 3 items the rows are chapter 0, items 0 and 1, chapter 1, item 2.
    for (int c = 0; c < int(chapters.size()); ++c) {
        const Json &chapter = chapters[size_t(c)];
        const bool open = json::member(chapter, "selected") == true;
        Json row = Json::object();
        row["kind"] = int(ChapterRow);
        row["chapter"] = c;
        row["name"] = json::str(json::shown(json::member(chapter, "name")));
        row["selected"] = open;
        row["shown"] = true;
        rows.push_back(std::move(row));

        const int first = index.chapterFirstItem(c);
        // An empty chapter makes this range empty. So does a chapter without an entry in
        // `chapterFirst`: its first is -1 and its count 0.
        for (int i = first; i < first + index.chapterItemCount(c); ++i) {
            const Json &item = items[size_t(i)];
            Json itemRow = Json::object();
            itemRow["kind"] = int(ItemRow);
            itemRow["chapter"] = c;
            // This is the item's flat position in the lesson, not its place within the chapter.
            itemRow["item"] = i;
            itemRow["name"] = json::str(json::shown(json::member(item, "name")));
            itemRow["selected"] = json::member(item, "selected") == true;
            // Only visibility depends on the chapter being open; the highlight above is kept in a
            // closed chapter, so it is there again when the chapter opens.
            itemRow["shown"] = open && LessonCatalogIndex::isListed(item);
            rows.push_back(std::move(itemRow));
        }
    }
    syncRows(rows);
}

#include "moc_lesson_catalog_model.cpp"
