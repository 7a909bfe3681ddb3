#pragma once

#include <QImage>
#include <QLabel>

#include <cstdlib>

// Whether the label draws its text exactly as written, markup and all: the picture it draws is
// the one it draws when told its text is plain. A label that reads "<b>x</b>" as markup draws a
// bold "x" instead.
inline bool drawnAsWritten(QLabel *label)
{
    const QImage shown = label->grab().toImage();
    const Qt::TextFormat format = label->textFormat();
    label->setTextFormat(Qt::PlainText);
    const QImage plain = label->grab().toImage();
    label->setTextFormat(format);
    return shown == plain;
}

// How wide the ink in `area` of `image` is, from its leftmost to its rightmost column that differs
// from the background (the pixel at the area's right end). Text a painter drew as written is as
// wide as its font measures it; "<b>x</b>" read as markup would be one bold "x".
inline int inkWidth(const QImage &image, const QRect &area)
{
    const QColor background = image.pixelColor(area.right(), area.center().y());
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 60) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}
