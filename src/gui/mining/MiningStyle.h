#pragma once

#include <QFont>
#include <QIcon>

#include "gui/widgets/Theme.h"

// Fonts, the terminal's text colour and the extra line icons of the mining dashboard (its signal
// colours are the theme's). The fonts are taken from the system when present; otherwise the
// closest family that is installed stands in.
namespace MiningStyle {


// Headings and button labels: Poppins, or a plain geometric sans in its place.
QFont headingFont();
// Terminal text: FiraCode.
QFont terminalFont(int pixelSize);
// The terminal prompt: JetBrains Mono, bold.
QFont promptFont(int pixelSize);

enum class Glyph { play, stop, link, paste, menu, clear };
QIcon icon(Glyph glyph, Theme::Token color, int size = 24);

} // namespace MiningStyle
