#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

// Fonts, colours and the extra line icons of the mining dashboard. The fonts are taken from the
// system when present; otherwise the closest family that is installed stands in.
namespace MiningStyle {

inline const QColor kGreen(0x4C, 0xAF, 0x50);
inline const QColor kRed(0xF4, 0x43, 0x36);
inline const QColor kYellow(0xFF, 0xD5, 0x4F);
inline const QColor kBlue(0x21, 0x96, 0xF3);
// Ordinary terminal text: white, dimmed.
inline const QColor kDimmed(255, 255, 255, 179);

// Headings and button labels: Poppins, or a plain geometric sans in its place.
QFont headingFont();
// Terminal text: FiraCode.
QFont terminalFont(int pixelSize);
// The terminal prompt: JetBrains Mono, bold.
QFont promptFont(int pixelSize);

enum class Glyph { play, stop, link, paste, menu, clear };
QIcon icon(Glyph glyph, const QColor &color, int size = 24);

} // namespace MiningStyle
