#pragma once

#include "gui/widgets/Theme.h"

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
// The icon in the current look's colour of `token`: drawn anew, in the new colour, whenever it is
// painted after a change of look.
QIcon icon(Kind kind, Theme::Token token, int size = 24);
// Shows the icon on `label` at `size`, drawn again in the new colour after a change of look.
void show(QLabel *label, Kind kind, Theme::Token token, int size = 24);
// The resource the icon is drawn from.
QString path(Kind kind);
// Registers the resources of the static GUI library (icons, images, the theme).
void ensureResources();
} // namespace Icons
