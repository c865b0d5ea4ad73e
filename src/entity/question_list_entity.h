/*
 * Three value types nested in one another: the entity holds a content, which holds a caption with
 * its options. Each inner level is optional, so one that cannot be read is left empty while its
 * neighbours are kept.
 */
#pragma once

#include "generated/json/json_convert_content.h"

#include <QString>
#include <QStringList>
#include <optional>

// Question entities: registered with the converter for readers to come; nothing reads
// them yet, since question data stays in decoded maps.
struct QuestionListContentContent
{
    QString caption;
    QStringList options;

    static QuestionListContentContent fromJson(const Json &map);
    Json toJson() const;
    // Its JSON text.
    QString toString() const;
};

struct QuestionListContent
{
    QString type;
    std::optional<QuestionListContentContent> content;
    QString solution;
    QString explains;

    static QuestionListContent fromJson(const Json &map);
    Json toJson() const;
};

struct QuestionListEntity
{
    // Optional, so that a missing number stays distinct from 0; a JSON 7 or "7" is read as 7.0.
    std::optional<double> questionId;
    QString type;
    std::optional<QuestionListContent> content;
    std::optional<double> timiLimit;

    static QuestionListEntity fromJson(const Json &map);
    Json toJson() const;
};

// These names are the keys of the converter's reader table and must change together with it.
template <> struct JsonTypeName<QuestionListContentContent>
{
    static QString name() { return QStringLiteral("QuestionListContentContent"); }
};
template <> struct JsonTypeName<QuestionListContent>
{
    static QString name() { return QStringLiteral("QuestionListContent"); }
};
template <> struct JsonTypeName<QuestionListEntity>
{
    static QString name() { return QStringLiteral("QuestionListEntity"); }
};
