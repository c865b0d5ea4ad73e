#pragma once

#include "utils/row_sync_model.h"

#include <QQmlEngine>

class EarlierPageState;

// The pages of an earlier lesson page's page view: one row per lesson item, following the
// holder's item list in place, with the item's player from the page's slots. Page i always
// draws item i.
class EarlierPageModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its page state")
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // Kind
        PlayerRole,                  // the item's player, or null
        ShowLogoRole,
        DataIsListRole,     // an exercise's or activity's "data" is a list of questions
        AnswerModeRole,     // an exercise shows its answer panels
        ExplanationUrlRole, // the open explanation video's address; "" for none
        QuestionsRole,      // an activity's questions, for its quiz
    };
    enum Kind { Video, Exercise, Other };
    Q_ENUM(Kind)

    explicit EarlierPageModel(EarlierPageState *page);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows the holder's items (none while the page shows no page view).
    void refresh();
    // The players of rows first..last changed.
    void playersChanged(int first, int last);

private:
    EarlierPageState *_page;
};
