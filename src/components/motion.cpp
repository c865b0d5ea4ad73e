#include "components/motion.h"

#include <QEasingCurve>
#include <QPointF>

namespace motion {

qreal interval(qreal t, qreal begin, qreal end)
{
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
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

} // namespace motion
