/*
 * A label pill whose text, accessible name and colours follow setActive, with a coloured dot
 * painted over its left padding.
 */
#include "gui/widgets/StatusPill.h"

#include "gui/widgets/Theme.h"

#include <QPainter>

StatusPill::StatusPill(const char *objectName, QString row, QWidget *parent) : QLabel(parent), m_row(std::move(row))
{
    setObjectName(QLatin1String(objectName));
    setActive(false);
}

void StatusPill::setActive(bool active)
{
    // m_known forces the constructor's first call through, even though m_active already starts
    // false.
    if (m_known && active == m_active)
        return;
    m_known = true;
    m_active = active;
    setText(active ? tr("Active") : tr("Inactive"));
    setAccessibleName(m_row + QStringLiteral(": ") + text());
    Theme::stylePill(this, active ? Theme::Token::signalGo : Theme::Token::signalStop, 22, 22);
}

void StatusPill::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(m_active ? Theme::Token::signalGo : Theme::Token::signalStop));
    // The dot's centre at x 13 lies inside the 22-pixel left padding that stylePill gives the
    // text.
    painter.drawEllipse(QPointF(13, height() / 2.0), 3.5, 3.5);
}
