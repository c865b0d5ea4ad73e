/*
 * Gives the page view one row per lesson item. The item JSON is copied into the rows by refresh(),
 * while the kind, the player and the open explanation are asked of the page state whenever data()
 * runs. A changed player therefore leaves the row's JSON as it was and needs its own notice
 * through playersChanged().
 */
#include "pages/earlier/earlier_page_model.h"

#include "pages/earlier/earlier_page_state.h"
#include "platform/media/media_player.h"

EarlierPageModel::EarlierPageModel(EarlierPageState *page) : RowSyncModel(page), _page(page) {}

void EarlierPageModel::refresh()
{
    Json rows = Json::array();
    if (_page->contentShown()) {
        for (int i = 0; i < _page->itemCount(); ++i)
            rows.push_back(_page->itemAt(i));
    }
    syncRows(rows);
}

void EarlierPageModel::playersChanged(int first, int last)
{
    // Clamped to the rows held now, since slots can change when there are none: last then becomes
    // -1 and nothing is emitted.
    first = qMax(first, 0);
    last = qMin(last, rowCount() - 1);
    if (first <= last)
        rowsChanged(first, last, {PlayerRole});
}

QVariant EarlierPageModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const Json &item = rowAt(row);
    const Json &data = json::member(item, "data");
    switch (role) {
    case KindRole:
        if (_page->isType(row, "video"))
            return Video;
        return _page->isType(row, "exercise") ? Exercise : Other;
    case PlayerRole:
        return QVariant::fromValue(_page->itemPlayer(row));
    case ShowLogoRole: {
        const Json &logo = json::member(data, "logo");
        // Just an empty string hides the logo; a null value still gives true.
        return !(logo.is_string() && logo.get<std::string>().empty());
    }
    case DataIsListRole:
        return data.is_array();
    case AnswerModeRole:
        return json::member(item, "selectedRegardAnswer") == true;
    case ExplanationUrlRole: {
        const auto open = _page->openVideo(row);
        if (!open)
            return QString();
        // The pair is the question's index, then the video's. Neither is checked against this row,
        // so the row must hold the same item that openVideo() looked at.
        return EarlierPageState::mediaUrl(data[size_t(open->first)]["question_video"][size_t(open->second)]);
    }
    case QuestionsRole:
        return data.is_array() ? json::toVariant(data) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> EarlierPageModel::roleNames() const
{
    return {{KindRole, "kind"},
            {PlayerRole, "player"},
            {ShowLogoRole, "showLogo"},
            {DataIsListRole, "dataIsList"},
            {AnswerModeRole, "answerMode"},
            {ExplanationUrlRole, "explanationUrl"},
            {QuestionsRole, "questions"}};
}

#include "moc_earlier_page_model.cpp"
