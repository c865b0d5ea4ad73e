#pragma once

#include "utils/row_sync_model.h"

#include <QQmlEngine>

// The questions of one exercise item of the earlier pages, as the answer and question panels
// draw them; the rows follow the lesson holder in place. Parts missing from a question, or of
// another form, draw as empty.
class EarlierQuestionModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
public:
    enum Role {
        QuestionIdRole = Qt::UserRole + 1,
        SolutionRole,
        ExplainsRole,
        CaptionRole,
        IsChoiceRole,
        OptionsRole, // the options' display texts, each behind its letter
        MarkRole,    // 0 unmarked, 1 right, 2 wrong
        SolutionOpenRole,
        VideoLabelsRole,
    };

    explicit EarlierQuestionModel(QObject *parent = nullptr);

    int itemIndex() const { return _itemIndex; }
    void setItemIndex(int index);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The mark a question shows: its own mark first, else the one the service sent.
    static int mark(const Json &question);
    // The cards of a question's explanation videos: "视频讲解", numbered when there are several.
    static QStringList videoLabels(const Json &question);

Q_SIGNALS:
    void itemIndexChanged();

private:
    void refresh();

    int _itemIndex = -1;
};
