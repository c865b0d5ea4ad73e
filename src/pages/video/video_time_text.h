#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// Times as the lesson player writes them.
class VideoTimeText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A duration as two-digit minutes and seconds, with two-digit hours in front from one hour
    // on: 01:05, 01:02:05. Fractions of a second are dropped; a negative duration counts as 0.
    Q_INVOKABLE static QString _formatDuration(double milliseconds);
};
