/*
 * Lays the pages side by side, each the full size of the widget, and moves them with a fractional
 * position. The QVariantAnimation feeds values to setPosition, which re-places every page. When
 * the animation runs to its end it settles on m_target, which sets m_current and emits
 * pageSettled. A left press stops any animation, a drag past the start distance turns horizontal
 * travel into position, and the release picks a page and animates the rest of the way. Arrow keys
 * step from the target while an animation runs, and from the current page otherwise.
 */
#include "gui/widgets/PageSwiper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <cmath>

namespace {
// A drag over this share of a page turns it; a shorter one springs back.
constexpr qreal kTurnThreshold = 0.2;
// The time for a full one-page turn; a release scales it by the distance still left.
constexpr int kPageMs = 300;
} // namespace

PageSwiper::PageSwiper(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pageSwiper"));
    setFocusPolicy(Qt::StrongFocus);
    m_animation->setObjectName(QStringLiteral("pageAnimation"));
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPosition(value.toReal()); });
    // Only an animation that reaches its end emits finished. A stop() from a new press or a new
    // animateToPage does not emit it, so no stale target is settled.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { settle(m_target); });
}

void PageSwiper::addPage(QWidget *page)
{
    page->setParent(this);
    m_pages.append(page);
    placePages();
}

void PageSwiper::animateToPage(int page, int msec, const QEasingCurve &curve)
{
    // With no pages, count() - 1 would be -1 and the clamp would have no valid range.
    if (m_pages.isEmpty())
        return;
    m_target = std::clamp(page, 0, count() - 1);
    m_animation->stop();
    // Adding 1 to both sides keeps qFuzzyCompare meaningful at page 0, where it would otherwise
    // compare against zero. When the view already stands there, it settles at once so pageSettled
    // still fires.
    if (qFuzzyCompare(m_position + 1, m_target + 1.0)) {
        settle(m_target);
        return;
    }
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(qreal(m_target));
    m_animation->setDuration(msec);
    m_animation->setEasingCurve(curve);
    m_animation->start();
}

void PageSwiper::setPosition(qreal position)
{
    m_position = position;
    placePages();
}

void PageSwiper::placePages()
{
    for (int i = 0; i < m_pages.size(); ++i) {
        // Page i sits (i - position) widths from the left edge. At position 0.25 and width 400,
        // page 0 is at x -100 and page 1 at x 300.
        m_pages[i]->setGeometry(qRound((i - m_position) * width()), 0, width(), height());
        // Pages out of view stay hidden, so screen readers and Tab skip them.
        m_pages[i]->setVisible(std::abs(i - m_position) < 1.0);
    }
}

void PageSwiper::settle(int page)
{
    m_position = page;
    placePages();
    m_current = page;
    emit pageSettled(page);
}

void PageSwiper::resizeEvent(QResizeEvent *)
{
    placePages();
}

void PageSwiper::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, and a swiper with no pages, go to QWidget's handling.
    if (event->button() != Qt::LeftButton || m_pages.isEmpty())
        return QWidget::mousePressEvent(event);
    // A press catches a moving page where it is.
    m_animation->stop();
    m_pressed = true;
    m_dragging = false;
    m_pressX = event->globalPosition().x();
    m_pressPosition = m_position;
    event->accept();
}

void PageSwiper::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || width() == 0)
        return QWidget::mouseMoveEvent(event);
    const qreal dx = event->globalPosition().x() - m_pressX;
    // Moves shorter than the drag distance are ignored until it is crossed once; after that, even
    // small moves follow the pointer.
    if (!m_dragging && std::abs(dx) < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // Dragging left (dx negative) raises the position. The clamp stops the first and last pages
    // from being pulled past the edges.
    setPosition(std::clamp(m_pressPosition - dx / width(), 0.0, qreal(count() - 1)));
    event->accept();
}

void PageSwiper::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // The start page is the rounded press position, so a press that catches an animation at 1.4
    // counts from page 1.
    const int from = qRound(m_pressPosition);
    const qreal moved = m_position - m_pressPosition;
    // From page 1, a drag to 1.3 moves 0.3, which is past 0.2, so ceil gives page 2. A drag to
    // 1.15 springs back to page 1.
    int page = from;
    if (moved > kTurnThreshold)
        page = int(std::ceil(m_position));
    else if (moved < -kTurnThreshold)
        page = int(std::floor(m_position));
    // The rest of the way takes the share of a full turn that is left.
    const int msec = std::max(80, int(kPageMs * std::abs(page - m_position)));
    // Going from 1.3 to page 2 takes 300 × 0.7 = 210 ms. The 80 ms floor applies when less than
    // about 0.27 of a page is left.
    animateToPage(page, msec, QEasingCurve::OutCubic);
    event->accept();
}

void PageSwiper::keyPressEvent(QKeyEvent *event)
{
    // While an animation runs, keys step from where the view is heading, so two quick Right
    // presses from page 0 end on page 2.
    const int page = m_animation->state() == QAbstractAnimation::Running ? m_target : m_current;
    if (event->key() == Qt::Key_Right && page + 1 < count())
        animateToPage(page + 1, kPageMs, QEasingCurve::InOutCubic);
    else if (event->key() == Qt::Key_Left && page > 0)
        animateToPage(page - 1, kPageMs, QEasingCurve::InOutCubic);
    else
        QWidget::keyPressEvent(event);
}
