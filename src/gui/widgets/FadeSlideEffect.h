#pragma once

#include <QGraphicsEffect>

// Draws a widget at an opacity and shifted down by a share of its own height, for entrance
// animations. The widget keeps its place in the layout; only its picture moves.
class FadeSlideEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // 0.5 draws the widget half its height lower.
    qreal offset() const { return m_offset; }
    void setOffset(qreal offset);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_opacity = 1;
    qreal m_offset = 0;
};
