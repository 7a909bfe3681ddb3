#pragma once

#include <QImage>
#include <QLabel>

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
