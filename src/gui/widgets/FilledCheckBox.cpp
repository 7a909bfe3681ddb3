/*
 * Paints a check box by hand inside a 5-pixel inset: a filled rounded square with a tick when
 * checked, a grey outline when not, and a ring around the whole widget when focused. A separate
 * helper lets a click on a label toggle a box.
 */
#include "gui/widgets/FilledCheckBox.h"

#include "gui/widgets/Theme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

FilledCheckBox::FilledCheckBox(QWidget *parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilledCheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange = Theme::color(Theme::Token::primary);
    // At the 28×28 size hint this gives an 18×18 box.
    const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::color(Theme::Token::text, 200), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(orange);
        painter.drawRoundedRect(box, 3, 3);
        QPainterPath tick;
        // Tick points are shares of the box, so the tick scales with it; at 18 pixels the first
        // point lies about 4 px in and 9 px down.
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.30);
        painter.setPen(QPen(Theme::color(Theme::Token::onPrimary), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(Theme::color(Theme::Token::textGrey), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
}

namespace {
class ToggleOnClick : public QObject {
public:
    // The filter is a child of the label and is deleted with it.
    ToggleOnClick(QLabel *label, QAbstractButton *box) : QObject(label), m_box(box) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_box->toggle();
            // Returning true keeps the release from the label; only a left-button release toggles,
            // and other events pass on.
            return true;
        }
        return false;
    }

private:
    QAbstractButton *m_box;
};
} // namespace

void toggleOnClick(QLabel *sentence, QAbstractButton *box)
{
    new ToggleOnClick(sentence, box);
}
