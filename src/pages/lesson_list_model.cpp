/*
 * Serves the provider's lessons as rows whose roles are worked out from the JSON on each data()
 * call. Two kinds of state feed a row: the lesson entry, which refresh() passes to the base class
 * when the provider's data serial moves, and the print state, which rowState() reads live from
 * provider and page. _rows only remembers the print states last seen, to find the rows that need a
 * signal, so refresh() has to run after a change of either kind.
 */
#include "pages/lesson_list_model.h"

#include "pages/lesson_card.h"
#include "pages/list_page_state.h"

namespace {

int knowledgeCount(const Json &lesson)
{
    const Json list = json::member(lesson, "knowledges");
    // A missing list, or a value of another type, counts as no knowledge points.
    return list.is_array() ? int(list.size()) : 0;
}

double knowledgesDone(const Json &lesson)
{
    const Json done = json::member(lesson, "knowledges_done");
    return done.is_number() ? done.get<double>() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LessonListModel

LessonListModel::LessonListModel(ListPageState *page) : RowSyncModel(page), _page(page) {}

// Gathers a row's print state from two owners: the provider holds panel and choices by row, the
// page holds the running requests by lesson id.
LessonListModel::RowState LessonListModel::rowState(int row) const
{
    RowState state;
    const ListProvider *provider = _page->provider();
    // A row beyond the provider's print states keeps the default PrintState.
    if (provider && row < provider->printStates().size())
        state.print = provider->printStates().at(row);
    const auto id = json::integer(json::member(rowAt(row), "id"));
    // A lesson without a whole-number id never counts as printing.
    state.printing = id && _page->isPrinting(*id);
    return state;
}

QVariant LessonListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const Json &lesson = rowAt(row);
    const int n = knowledgeCount(lesson);
    switch (role) {
    case PageRole:
        return QVariant::fromValue(_page);
    case NumberRole:
        return json::shown(json::member(lesson, "no"));
    case NameRole:
        return json::shown(json::member(lesson, "name"));
    case DayRole:
        return json::shown(json::member(lesson, "day"));
    case IsOpenRole:
        // Open and closed are separate tests: a status other than 1 and 0 makes both roles false.
        return json::isNumber(json::member(lesson, "status"), 1);
    case IsClosedRole:
        return json::isNumber(json::member(lesson, "status"), 0);
    case QuizRole:
        return LessonCard::scoreStat(json::member(lesson, "score")).toMap();
    case PracticeRole:
        return LessonCard::scoreStat(json::member(lesson, "exercise_score")).toMap();
    case WrongRole:
        return LessonCard::wrongStat(json::member(lesson, "error_question")).toMap();
    case KnowledgesRole: {
        QVariantList list;
        if (n > 0) {
            // n > 0 proves that the key exists and holds an array, so this direct lookup cannot
            // miss.
            for (const Json &k : lesson["knowledges"]) {
                list.append(QVariantMap{
                    {QStringLiteral("name"), json::shown(json::member(k, "name"))},
                    {QStringLiteral("color"), LessonCard::knowledgeColor(json::member(k, "status"))},
                    {QStringLiteral("columnWidth"), LessonCard::knowledgeColumnWidth(n)},
                    {QStringLiteral("barWidth"), LessonCard::knowledgeBarWidth(n)}});
            }
        }
        return list;
    }
    case DoneTextRole:
        return json::shown(json::member(lesson, "knowledges_done"));
    case KnowledgeCountRole:
        return n;
    case DoneBelowRole:
        // With 2 of 5 done this is true and doneAll is false. A done count above n makes both
        // false, and a lesson with no points and no done count is doneAll, since 0 == 0.
        return knowledgesDone(lesson) < n;
    case DoneAllRole:
        return knowledgesDone(lesson) == n;
    case PrintOpenRole:
        // The provider stores whether the panel is hidden; the role tells whether it is open.
        return !rowState(row).print.printHide;
    case ChoicesRole: {
        const QStringList selected = rowState(row).print.selected;
        QVariantList list;
        for (const QString &material : LessonCard::choices(ListProvider::isExercise(lesson))) {
            list.append(QVariantMap{{QStringLiteral("material"), material},
                                    {QStringLiteral("label"), LessonCard::materialLabel(material)},
                                    {QStringLiteral("selected"), selected.contains(material)}});
        }
        return list;
    }
    case PrintingRole:
        return rowState(row).printing;
    default:
        return {};
    }
}

QHash<int, QByteArray> LessonListModel::roleNames() const
{
    return {{PageRole, "page"},           {NumberRole, "number"},
            {NameRole, "name"},           {DayRole, "day"},
            {IsOpenRole, "isOpen"},       {IsClosedRole, "isClosed"},
            {QuizRole, "quiz"},           {PracticeRole, "practice"},
            {WrongRole, "wrong"},         {KnowledgesRole, "knowledges"},
            {DoneTextRole, "doneText"},   {KnowledgeCountRole, "knowledgeCount"},
            {DoneBelowRole, "doneBelow"}, {DoneAllRole, "doneAll"},
            {PrintOpenRole, "printOpen"}, {ChoicesRole, "choices"},
            {PrintingRole, "printing"}};
}

void LessonListModel::refresh()
{
    const ListProvider *provider = _page->provider();
    // Without a provider the rows last shown stay as they are.
    if (!provider)
        return;
    // Syncing hangs on the serial, so a mere change of print state does not go through the lesson
    // rows again.
    if (_serial != provider->dataSerial()) {
        _serial = provider->dataSerial();
        syncRows(provider->lessons());
    }
    // Print states live beside the rows: a row whose state moved tells only those roles.
    _rows.resize(qMin(_rows.size(), qsizetype(rowCount())));
    for (int row = 0; row < rowCount(); ++row) {
        const RowState now = rowState(row);
        // A row beyond the remembered ones only has its state stored for the next comparison; no
        // change is signalled for it.
        if (row == _rows.size()) {
            _rows.append(now);
            continue;
        }
        if (now == _rows[row])
            continue;
        // Stored before the signal, so a refresh() started by a listener finds no difference in
        // this row and does not signal it again.
        _rows[row] = now;
        rowsChanged(row, row, {PrintOpenRole, ChoicesRole, PrintingRole});
    }
}

#include "moc_lesson_list_model.cpp"
