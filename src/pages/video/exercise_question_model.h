#pragma once

#include "utils/row_sync_model.h"

#include <QQmlEngine>

// The questions of one exercise item as its answer review draws them, one row per question
// map. A question without some part of its content draws that part empty.
class ExerciseQuestionModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the answer review")
public:
    enum Role {
        RightMarkedRole = Qt::UserRole + 1,
        WrongMarkedRole,
        SolutionRole,
        HasContentRole,
        SolutionOpenRole,
        CaptionRole,
        SingleChoiceRole,
        OptionsRole,
        ExplainsRole,
        VideosRole,
    };

    using RowSyncModel::RowSyncModel;

    void setQuestions(const Json &questions) { syncRows(questions); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether the right (wrong) mark shows selected: the student's own mark, or else the one
    // the service holds from before ("status" 1 right, 2 wrong).
    static bool rightMarked(const Json &question);
    static bool wrongMarked(const Json &question);
    // The stem with its line breaks doubled.
    static QString caption(const Json &question);
};
