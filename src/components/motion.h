#pragma once

#include <QtGlobal>

// The curves our self-drawn views animate with. Every view reads its time from the
// scheduler and turns it into a value with these, so a test moving the manual clock sees
// exactly what the screen would show.
namespace motion {

// Where `t` lies on [begin, end], as 0..1 (0 before, 1 after).
qreal interval(qreal t, qreal begin, qreal end);
// Springs past 1 and settles; `period` is the length of one swing, as a share of the run.
qreal elasticOut(qreal t, qreal period = 0.4);
// Starts fast and slows down to the end.
qreal easeOut(qreal t);
// Starts slowly, speeds up and slows down to the end again.
qreal easeInOut(qreal t);
// Slows down past 1 and comes back to it.
qreal easeOutBack(qreal t);

} // namespace motion
