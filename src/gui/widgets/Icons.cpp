#include "gui/widgets/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// Every icon is drawn on a 24 x 24 grid.
void draw(QPainter &p, Icons::Kind kind, const QColor &color)
{
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (kind) {
    case Icons::Kind::layers:
        path.moveTo(12, 3); path.lineTo(22, 8); path.lineTo(12, 13); path.lineTo(2, 8); path.closeSubpath();
        path.moveTo(2, 12); path.lineTo(12, 17); path.lineTo(22, 12);
        path.moveTo(2, 16); path.lineTo(12, 21); path.lineTo(22, 16);
        break;
    case Icons::Kind::wallet:
        path.addRoundedRect(3, 6, 18, 14, 2, 2);
        path.moveTo(5, 6); path.lineTo(16, 3); path.lineTo(17, 6);
        path.addRoundedRect(14, 11, 7, 4, 1, 1);
        break;
    case Icons::Kind::mining:
        p.setBrush(color);
        path.moveTo(13, 2); path.lineTo(5, 14); path.lineTo(11, 14); path.lineTo(10, 22);
        path.lineTo(19, 9); path.lineTo(13, 9); path.closeSubpath();
        break;
    case Icons::Kind::logout:
        path.moveTo(10, 4); path.lineTo(5, 4); path.lineTo(5, 20); path.lineTo(10, 20);
        path.moveTo(10, 12); path.lineTo(20, 12);
        path.moveTo(16, 8); path.lineTo(20, 12); path.lineTo(16, 16);
        break;
    case Icons::Kind::refresh:
        path.arcMoveTo(4, 4, 16, 16, 60);
        path.arcTo(4, 4, 16, 16, 60, 300);
        path.moveTo(15, 3); path.lineTo(16.5, 7); path.lineTo(12.5, 8.5);
        break;
    case Icons::Kind::arrowUp:
        path.moveTo(12, 20); path.lineTo(12, 4);
        path.moveTo(6, 10); path.lineTo(12, 4); path.lineTo(18, 10);
        break;
    case Icons::Kind::arrowDown:
        path.moveTo(12, 4); path.lineTo(12, 20);
        path.moveTo(6, 14); path.lineTo(12, 20); path.lineTo(18, 14);
        break;
    case Icons::Kind::send:
        path.moveTo(3, 11); path.lineTo(21, 3); path.lineTo(13, 21); path.lineTo(11, 13); path.closeSubpath();
        path.moveTo(11, 13); path.lineTo(21, 3);
        break;
    case Icons::Kind::qr:
        for (const QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
            path.addRect(corner.x(), corner.y(), 7, 7);
            path.addRect(corner.x() + 2.5, corner.y() + 2.5, 2, 2);
        }
        path.addRect(14, 14, 3, 3);
        path.addRect(18, 18, 3, 3);
        break;
    case Icons::Kind::money:
        path.addRoundedRect(2, 6, 20, 12, 2, 2);
        path.addEllipse(QPointF(12, 12), 3, 3);
        break;
    case Icons::Kind::back:
        path.moveTo(20, 12); path.lineTo(4, 12);
        path.moveTo(10, 6); path.lineTo(4, 12); path.lineTo(10, 18);
        break;
    case Icons::Kind::check:
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(8, 12); path.lineTo(11, 15); path.lineTo(16, 9);
        break;
    case Icons::Kind::alert:
        path.moveTo(12, 3); path.lineTo(22, 20); path.lineTo(2, 20); path.closeSubpath();
        path.moveTo(12, 9); path.lineTo(12, 14);
        path.moveTo(12, 17); path.lineTo(12, 17.2);
        break;
    case Icons::Kind::settings: {
        // A gear: eight teeth round a ring, a hole in the middle.
        constexpr int kTeeth = 8;
        for (int i = 0; i < kTeeth * 2; ++i) {
            const qreal angle = (i * 180.0 / kTeeth - 11.25) * M_PI / 180.0;
            const qreal next = ((i + 1) * 180.0 / kTeeth - 11.25) * M_PI / 180.0;
            const qreal radius = i % 2 == 0 ? 9.5 : 7.0;
            const QPointF from(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
            const QPointF to(12 + radius * std::cos(next), 12 + radius * std::sin(next));
            if (i == 0)
                path.moveTo(from);
            else
                path.lineTo(from);
            path.lineTo(to);
        }
        path.closeSubpath();
        path.addEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case Icons::Kind::contacts:
        // A person: a head over a pair of shoulders.
        path.addEllipse(QPointF(12, 8), 4, 4);
        path.moveTo(4, 21);
        path.cubicTo(4, 16, 7.5, 14, 12, 14);
        path.cubicTo(16.5, 14, 20, 16, 20, 21);
        break;
    case Icons::Kind::edit:
        path.moveTo(4, 20); path.lineTo(5, 15); path.lineTo(16, 4); path.lineTo(20, 8);
        path.lineTo(9, 19); path.closeSubpath();
        path.moveTo(13, 7); path.lineTo(17, 11);
        break;
    case Icons::Kind::remove:
        path.moveTo(6, 6); path.lineTo(18, 18);
        path.moveTo(18, 6); path.lineTo(6, 18);
        break;
    case Icons::Kind::copy:
        path.addRoundedRect(8, 8, 12, 13, 2, 2);
        path.moveTo(16, 8); path.lineTo(16, 4); path.lineTo(4, 4); path.lineTo(4, 17); path.lineTo(8, 17);
        break;
    }
    p.drawPath(path);
}

} // namespace

QIcon Icons::icon(Kind kind, const QColor &color, int size)
{
    return fromDrawing([&](QPainter &painter) { draw(painter, kind, color); }, size);
}

QIcon Icons::fromDrawing(const std::function<void(QPainter &)> &draw, int size)
{
    QIcon result;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(int(size * scale), int(size * scale));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size * scale / 24.0, size * scale / 24.0);
        draw(painter);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}
