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

#include "utils/json.h"

// Compares two JSON values by their compact text, so a failure shows both.
#define JCOMPARE(actual, expected)                                                                           \
    QCOMPARE(QByteArray::fromStdString(json::dump(actual)), QByteArray::fromStdString(json::dump(expected)))
