/*
 * Setters repaint only on a real change; draw paints the widget's pixmap at the opacity, lowered
 * by the offset share of its height.
 */
#include "gui/widgets/FadeSlideEffect.h"

#include <QPainter>

void FadeSlideEffect::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void FadeSlideEffect::setOffset(qreal offset)
{
    // Adding 1 lets qFuzzyCompare work near zero, where it would treat no nonzero value as equal
    // to 0.
    if (qFuzzyCompare(1 + m_offset, 1 + offset))
        return;
    m_offset = offset;
    updateBoundingRect();
    update();
}

QRectF FadeSlideEffect::boundingRectFor(const QRectF &rect) const
{
    // Grows downwards by the shift so the lowered picture is not clipped: offset 0.5 at height 40
    // adds 20.
    return rect.adjusted(0, 0, 0, m_offset * rect.height());
}

void FadeSlideEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    QPoint at;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(QPointF(at) + QPointF(0, m_offset * sourceBoundingRect().height()), picture);
    painter->restore();
}
