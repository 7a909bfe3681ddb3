#pragma once

#include <QColor>
#include <QIcon>

// The application's line icons: SVG files in the resources (:/assets/icons/<name>.svg), drawn
// black on a 24 x 24 grid and recoloured here, so one file serves every colour and theme.
namespace Icons {
enum class Kind {
    layers, wallet, mining, logout, refresh, arrowUp, arrowDown, send, qr, money, back, copy, check, alert, settings,
    contacts, edit, remove, search, exportHistory, tag, link, paste, menu, clear, lock, play, stop
};
// The icon in `color` at `size` (and twice that for high-density screens).
QIcon icon(Kind kind, const QColor &color, int size = 24);
// The resource the icon is drawn from.
QString path(Kind kind);
} // namespace Icons
