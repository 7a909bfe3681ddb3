/*
 * Switches a QStackedWidget to another page with a sideways slide. slideToPage() grabs the current
 * page, switches at once and lays a SlideOverlay showing that picture over the stack. On the next
 * pass of the event loop it grabs the new page and starts the overlay's animation. The animation
 * moves both pictures left by a share of the width and deletes the overlay when it ends.
 */
#include "gui/widgets/PageSlide.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>

namespace {
// A picture of both pages over the stack for the length of the slide.
class SlideOverlay : public QWidget {
public:
    SlideOverlay(QStackedWidget *stack, QPixmap leaving) : QWidget(stack), m_leaving(std::move(leaving))
    {
        setObjectName(QStringLiteral("pageSlide"));
        // Clicks pass through the picture to the real page beneath during the slide.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(stack->rect());
        raise();
        show();
    }

    void start(QPixmap entering, std::chrono::milliseconds duration)
    {
        m_entering = std::move(entering);
        auto *animation = new QVariantAnimation(this);
        // Cubic (0.42, 0, 0.58, 1), the usual ease-in-out.
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        animation->setEasingCurve(curve);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(int(duration.count()));
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toReal();
            update();
        });
        connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        // DeleteWhenStopped removes the animation; its finished signal deletes the overlay.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // At progress 0.5 and width 400, the shift is 200: the old page is drawn at x -200 and the
        // new one at x 200.
        const int shift = int(m_progress * width());
        painter.drawPixmap(-shift, 0, m_leaving);
        // Before start(), only the old picture is drawn, covering the switch.
        if (!m_entering.isNull())
            painter.drawPixmap(width() - shift, 0, m_entering);
    }

private:
    QPixmap m_leaving;
    QPixmap m_entering;
    qreal m_progress = 0;
};
} // namespace

void slideToPage(QStackedWidget *stack, int index, std::chrono::milliseconds duration)
{
    QWidget *from = stack->currentWidget();
    // Without a current page, while the stack is hidden, or with a duration of zero or less, the
    // page changes with no slide.
    const bool animate = from && stack->isVisible() && duration.count() > 0;
    const QPixmap leaving = animate ? from->grab() : QPixmap();
    stack->setCurrentIndex(index);
    if (!animate)
        return;
    QPointer<SlideOverlay> overlay = new SlideOverlay(stack, leaving);
    // The new page is laid out once the pending events have run; picture it then.
    QTimer::singleShot(0, overlay, [overlay, stack, duration] {
        if (overlay && stack->currentWidget())
            overlay->start(stack->currentWidget()->grab(), duration);
    });
}
