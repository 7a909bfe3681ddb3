/*
 * Draws a 270-degree arc and turns it with a timer that steps 8 degrees every 16 ms while the
 * widget is shown.
 */
#include "gui/widgets/Spinner.h"

#include <QPainter>

Spinner::Spinner(Theme::Token color, int diameter, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(tr("Loading"));
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 360 / 8 = 45 ticks of 16 ms make one turn in about 0.72 s.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int stroke = qMax(2, width() / 10);
    painter.setPen(QPen(Theme::color(m_color), stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt arc angles are in sixteenths of a degree and run counter-clockwise, so the negated angle
    // turns the arc clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}
