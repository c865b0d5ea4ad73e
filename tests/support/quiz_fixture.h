#pragma once

#include "utils/json.h"

#include <QFile>
#include <QtGlobal>

// Four single-choice questions with formulas (tests/data/quiz_questions.json); their right
// options are B, A, C and D.
inline Json quizFixture()
{
    QFile file(QStringLiteral(KALVO_QUIZ_DATA));
    Json questions;
    if (!file.open(QIODevice::ReadOnly) || !json::parse(file.readAll(), questions))
        qFatal("cannot read the quiz fixture");
    return questions;
}
