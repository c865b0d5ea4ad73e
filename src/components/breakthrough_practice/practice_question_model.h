#pragma once

#include "utils/qml_id.h"
#include "utils/row_sync_model.h"

#include <QQmlEngine>

class BreakthroughPracticeProvider;

// The questions of the practice open on the answer page, one row per question of the
// practice holder, kept in line with it in place: a mark or a toggle changes only the rows
// it touched, so the list keeps its place. Marks and toggles go to the holder by position,
// and count as the student's activity.
class PracticeQuestionModel : public RowSyncModel
{
    Q_OBJECT
    QML_ELEMENT
    // Sent with every mark: the lesson the answer page was opened for.
    Q_PROPERTY(double lessonId READ lessonIdValue WRITE setLessonIdValue NOTIFY configChanged)
    // 1 the standard practice, 2 a personal one.
    Q_PROPERTY(int type READ type WRITE setType NOTIFY configChanged)
public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        SolutionRole,
        StemRole,
        OptionsRole,
        ExplainsRole,
        CorrectRole,
        ErrorRole,
        SolutionOpenRole,
    };

    explicit PracticeQuestionModel(QObject *parent = nullptr);

    qint64 lessonId() const { return _lessonId; }
    void setLessonId(qint64 id);
    double lessonIdValue() const { return QmlId::toNumber(_lessonId); }
    void setLessonIdValue(double id) { setLessonId(QmlId::fromNumber(id).value_or(0)); }
    int type() const { return _type; }
    void setType(int type);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The options a question shows: those of a single-choice question, none for another.
    static QStringList shownOptions(const Json &question);

    Q_INVOKABLE void markRight(int row);
    Q_INVOKABLE void markWrong(int row);
    // Opens or closes the row's explanation; an opened one is told by opened().
    Q_INVOKABLE void toggleSolution(int row);

Q_SIGNALS:
    void configChanged();
    void opened(int row);

private:
    void refresh();
    void activity();

    BreakthroughPracticeProvider *_holder;
    qint64 _lessonId = 0;
    int _type = 0;
};
