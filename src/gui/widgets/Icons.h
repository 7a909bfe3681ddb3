#pragma once

#include <QColor>
#include <QIcon>

#include <functional>

class QPainter;

// The application's line icons, drawn in code so they scale and take any colour.
namespace Icons {
enum class Kind {
    layers, wallet, mining, logout, refresh, arrowUp, arrowDown, send, qr, money, back, copy, check, alert, settings,
    contacts, edit, remove
};
QIcon icon(Kind kind, const QColor &color, int size = 24);
// Renders a drawing made on a 24 x 24 grid at 1x and 2x.
QIcon fromDrawing(const std::function<void(QPainter &)> &draw, int size);
} // namespace Icons
