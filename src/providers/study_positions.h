#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where the student left each lesson: texts "<lesson id>+<item id>", one per lesson, kept in
// the app's storage under the sign-in id.
class StudyPositions
{
public:
    // Item `itemId` becomes lesson `lessonId`'s position, and the list is stored under `loginId`.
    // The storage must be open.
    void save(qint64 loginId, qint64 lessonId, const QString &itemId);
    // The list kept under `loginId`; a stored value that is not a list of texts counts as none.
    void read(qint64 loginId);
    QStringList list() const { return _positions; }
    void setList(const QStringList &positions) { _positions = positions; }
    // The item of the first entry of lesson `lessonId`; nothing when it has none or it does not
    // read as an item id.
    std::optional<qint64> itemId(qint64 lessonId) const;

private:
    QStringList _positions;
};
