/*
 * Translates question maps into the values the answer review's cards draw. Rows enter through
 * setQuestions(), and data() works each role out from the row's map when asked, so no derived
 * value is stored here. The marks, the solution flag and the videos sit on the question itself.
 * Its text sits deeper: solution, type and explains in "content", caption and options in a second
 * "content" inside that.
 */
#include "pages/video/exercise_question_model.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

const Json &content(const Json &question)
{
    return json::member(question, "content");
}

} // namespace

// The student's flag outranks the stored status. With status 1 and selectedError true this gives
// false, while wrongMarked() gives true; with neither flag set, status 1 alone gives true.
bool ExerciseQuestionModel::rightMarked(const Json &question)
{
    return json::member(question, "selectedCorrect") == true ||
           (json::integer(json::member(question, "status")) == 1 &&
            json::member(question, "selectedError") != true);
}

bool ExerciseQuestionModel::wrongMarked(const Json &question)
{
    return json::member(question, "selectedError") == true ||
           (json::integer(json::member(question, "status")) == 2 &&
            json::member(question, "selectedCorrect") != true);
}

QString ExerciseQuestionModel::caption(const Json &question)
{
    // Only the exact spelling "<br>" is doubled, so "a<br>b" becomes "a<br><br>b". The inserted
    // breaks are not matched again.
    return json::shown(json::member(json::member(content(question), "content"), "caption"))
        .replace(QStringLiteral("<br>"), QStringLiteral("<br><br>"));
}

QVariant ExerciseQuestionModel::data(const QModelIndex &index, int role) const
{
    const Json &q = rowAt(index.row());
    // A row that is not a map reads as one without any part: false, "" and no options, never
    // undefined (the views' required properties take them as they are).
    if (!index.isValid())
        return {};
    switch (role) {
    case RightMarkedRole:
        return rightMarked(q);
    case WrongMarkedRole:
        return wrongMarked(q);
    case SolutionRole:
        return json::shown(json::member(content(q), "solution"));
    case HasContentRole:
        return content(q).is_object();
    case SolutionOpenRole:
        return json::member(q, "selectedSolution") == true;
    case CaptionRole:
        return caption(q);
    case SingleChoiceRole:
        // True only for this exact text, which means "single-choice question"; a missing type
        // gives false.
        return json::member(content(q), "type") == "单选题";
    case OptionsRole: {
        QStringList options;
        const Json &list = json::member(json::member(content(q), "content"), "options");
        if (list.is_array()) {
            for (const Json &option : list)
                options.append(json::shown(option));
        }
        return options;
    }
    case ExplainsRole:
        return json::shown(json::member(content(q), "explains"));
    case VideosRole: {
        QVariantList videos;
        const Json &list = json::member(q, "question_video");
        if (list.is_array()) {
            for (const Json &entry : list) {
                // Each entry yields a map, even one without a cover, so positions here match those
                // in "question_video" that chooseVideo() looks up.
                videos.append(QVariantMap{{QStringLiteral("cover"), json::text(json::member(entry, "cover"))},
                                          {QStringLiteral("seen"), json::member(entry, "sVideoE") == true}});
            }
        }
        return videos;
    }
    }
    // Reached by roles this model does not define, such as Qt::DisplayRole.
    return {};
}

QHash<int, QByteArray> ExerciseQuestionModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one here breaks the delegates that use it.
    return {{RightMarkedRole, "rightMarked"},   {WrongMarkedRole, "wrongMarked"},
            {SolutionRole, "solution"},         {HasContentRole, "hasContent"},
            {SolutionOpenRole, "solutionOpen"}, {CaptionRole, "caption"},
            {SingleChoiceRole, "singleChoice"}, {OptionsRole, "options"},
            {ExplainsRole, "explains"},         {VideosRole, "videos"}};
}

#include "moc_exercise_question_model.cpp"
