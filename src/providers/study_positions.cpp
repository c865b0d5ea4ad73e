/*
 * Finds entries by the text before the first '+', so lesson 12 matches "12+40" but not "123+40";
 * `read` drops the list in memory before loading another.
 */
#include "providers/study_positions.h"

#include "base/storage_service.h"

void StudyPositions::save(qint64 loginId, qint64 lessonId, const QString &itemId)
{
    const QString lesson = QString::number(lessonId);
    const QString entry = lesson + u'+' + itemId;
    bool replaced = false;
    for (QString &position : _positions) {
        if (position.section(u'+', 0, 0) == lesson) {
            position = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        _positions.append(entry);
    // Writes the whole list, so a sign-in's entries must be read or set before saving, or the
    // stored ones are replaced.
    StorageService::sp().setStringList(QString::number(loginId), _positions);
}

void StudyPositions::read(qint64 loginId)
{
    _positions.clear();
    if (!StorageService::isInitialized())
        return;
    if (const auto stored = StorageService::sp().getStringList(QString::number(loginId)))
        _positions = *stored;
}

std::optional<qint64> StudyPositions::itemId(qint64 lessonId) const
{
    const QString lesson = QString::number(lessonId);
    for (const QString &position : _positions) {
        if (position.section(u'+', 0, 0) != lesson)
            continue;
        bool ok = false;
        const qint64 id = position.section(u'+', 1, 1).toLongLong(&ok);
        // The first match decides: "12+abc" yields nothing, and later entries are not tried.
        if (!ok)
            return std::nullopt;
        return id;
    }
    return std::nullopt;
}
