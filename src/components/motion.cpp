/*
 * Turns a progress t into an animation value, through a linear share of a range or a Qt easing
 * curve. The curves clamp t to 0..1 first, but their results may go beyond 1.
 */
#include "components/motion.h"

#include <QEasingCurve>
#include <QPointF>

namespace motion {

qreal interval(qreal t, qreal begin, qreal end)
{
    // An empty or reversed range becomes a jump at `begin`, which also avoids dividing by zero.
    if (end <= begin)
        return t < begin ? 0.0 : 1.0;
    return qBound(0.0, (t - begin) / (end - begin), 1.0);
}

qreal elasticOut(qreal t, qreal period)
{
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1.0);
    curve.setPeriod(period);
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

qreal easeOut(qreal t)
{
    // Built once, on the first call, and shared by later ones.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

namespace {

QEasingCurve cubicBezier(QPointF c1, QPointF c2)
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(c1, c2, QPointF(1.0, 1.0));
    return c;
}

} // namespace

qreal easeInOut(qreal t)
{
    static const QEasingCurve curve = cubicBezier(QPointF(0.42, 0.0), QPointF(0.58, 1.0));
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

qreal easeOutBack(qreal t)
{
    // The second control point's y of 1.275 is what carries the curve past 1.
    static const QEasingCurve curve = cubicBezier(QPointF(0.175, 0.885), QPointF(0.32, 1.275));
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

} // namespace motion
