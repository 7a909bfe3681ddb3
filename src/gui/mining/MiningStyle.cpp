#include "gui/mining/MiningStyle.h"

#include "gui/widgets/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Fontconfig and Windows name FiraCode "Fira Code"; both spellings are asked for.
QFont withFamilies(const QStringList &families, QFont::StyleHint hint)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    return font;
}

void draw(QPainter &p, MiningStyle::Glyph glyph, const QColor &color)
{
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (glyph) {
    case MiningStyle::Glyph::play:
        p.setBrush(color);
        path.moveTo(7, 4.5); path.lineTo(19, 12); path.lineTo(7, 19.5); path.closeSubpath();
        break;
    case MiningStyle::Glyph::stop:
        p.setBrush(color);
        path.addRoundedRect(6, 6, 12, 12, 2, 2);
        break;
    case MiningStyle::Glyph::link:
        // Two rounded links, tilted.
        p.translate(12, 12);
        p.rotate(-45);
        path.addRoundedRect(-10, -4, 11, 8, 4, 4);
        path.addRoundedRect(-1, -4, 11, 8, 4, 4);
        break;
    case MiningStyle::Glyph::paste:
        path.addRoundedRect(5, 4, 14, 17, 2, 2);
        path.addRoundedRect(9, 2, 6, 4, 1, 1);
        path.moveTo(9, 11); path.lineTo(15, 11);
        path.moveTo(9, 15); path.lineTo(13, 15);
        break;
    case MiningStyle::Glyph::menu:
        for (const qreal y : {6.0, 12.0, 18.0}) {
            path.moveTo(4, y);
            path.lineTo(20, y);
        }
        break;
    case MiningStyle::Glyph::clear:
        path.moveTo(4, 6); path.lineTo(20, 6);
        path.moveTo(9, 6); path.lineTo(9, 3); path.lineTo(15, 3); path.lineTo(15, 6);
        path.moveTo(6, 6); path.lineTo(7, 21); path.lineTo(17, 21); path.lineTo(18, 6);
        path.moveTo(10, 10); path.lineTo(10, 17);
        path.moveTo(14, 10); path.lineTo(14, 17);
        break;
    }
    p.drawPath(path);
}

} // namespace

QFont MiningStyle::headingFont()
{
    return withFamilies({QStringLiteral("Poppins"), QStringLiteral("Montserrat"), QStringLiteral("Segoe UI"),
                         QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")},
                        QFont::SansSerif);
}

QFont MiningStyle::terminalFont(int pixelSize)
{
    QFont font = withFamilies({QStringLiteral("FiraCode"), QStringLiteral("Fira Code"),
                               QStringLiteral("JetBrains Mono"), QStringLiteral("Cascadia Mono"),
                               QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                               // The emoji at the start of the lines, where the system has them.
                               QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji"),
                               QStringLiteral("Apple Color Emoji")},
                              QFont::Monospace);
    font.setPixelSize(pixelSize);
    return font;
}

QFont MiningStyle::promptFont(int pixelSize)
{
    QFont font = withFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("FiraCode"),
                               QStringLiteral("Fira Code"), QStringLiteral("Consolas"),
                               QStringLiteral("DejaVu Sans Mono")},
                              QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QIcon MiningStyle::icon(Glyph glyph, const QColor &color, int size)
{
    return Icons::fromDrawing([&](QPainter &painter) { draw(painter, glyph, color); }, size);
}
