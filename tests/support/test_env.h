#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A settings store of its own for one test, in a temporary folder.
class TempSettings
{
public:
    TempSettings();
    QString filePath() const;

private:
    std::unique_ptr<QTemporaryDir> _dir;
};

// Collects the diagnostic lines (qDebug and friends) written while it lives.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    QStringList lines() const;
    bool contains(const QString &text) const; // any line containing the text
    void clear();
};

// Puts the process-wide objects back as they are at start: no routes, no current page, no
// token, no calls in flight, no holders made.
void resetApplicationState();

// The rows of a test table's column "id" (a qint64): ids a real service may hand out, each past
// a limit a 32-bit or an inexact reading would cut: 2^31 - 1, 2^31, 2^32 + 1, 2^40 + 7 and
// 2^53 - 1 (the largest whole number a JavaScript number holds exactly).
void addIdsOfAnySize();

#include "utils/json.h"

// Compares two JSON values by their compact text, so a failure shows both.
#define JCOMPARE(actual, expected)                                                                           \
    QCOMPARE(QByteArray::fromStdString(json::dump(actual)), QByteArray::fromStdString(json::dump(expected)))
