#pragma once

#include <QColor>
#include <QIcon>

// The application's line icons, drawn in code so they scale and take any colour.
namespace Icons {
enum class Kind {
    layers, wallet, mining, logout, refresh, arrowUp, arrowDown, send, qr, money, back, copy
};
QIcon icon(Kind kind, const QColor &color, int size = 24);
} // namespace Icons
