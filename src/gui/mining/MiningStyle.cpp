/*
 * Builds the mining dashboard's fonts from ordered family lists and maps its glyphs onto the
 * shared icon set. Each font names its families in order of preference with a style hint, so Qt
 * takes the first one installed and falls back to a family of the hint when none is.
 */
#include "gui/mining/MiningStyle.h"

#include "gui/widgets/Icons.h"

#include <QPixmap>

namespace {

// Fontconfig and Windows name FiraCode "Fira Code"; both spellings are asked for.
QFont withFamilies(const QStringList &families, QFont::StyleHint hint)
{
    // The style hint decides the fallback when no listed family is installed.
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    return font;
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
    // Pixel size rather than point size, so the terminal text keeps one height whatever the
    // screen's resolution.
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
    // Bold on top of the family list; it falls back along the list like the terminal font.
    font.setBold(true);
    return font;
}

QIcon MiningStyle::icon(Glyph glyph, Theme::Token color, int size)
{
    // Indexed by int(glyph), so the entries must follow the declaration order of Glyph:
    // Glyph::paste is 3 and picks Icons::Kind::paste.
    static constexpr Icons::Kind kinds[] = {Icons::Kind::play, Icons::Kind::stop, Icons::Kind::link,
                                            Icons::Kind::paste, Icons::Kind::menu, Icons::Kind::clear};
    return Icons::icon(kinds[int(glyph)], color, size);
}
