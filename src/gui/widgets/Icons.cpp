/*
 * Turns the black SVG icon resources into coloured icons. path() maps each Kind to a file by its
 * position in a name table. The colour form of icon() renders that file at 1x and 2x and tints it.
 * The token form wraps a ThemedEngine, which calls the colour form again whenever the token's
 * colour differs from the one it last drew. ensureResources() runs before any resource is read,
 * and registers them once per process.
 */
#include "gui/widgets/Icons.h"

#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in the static GUI library, which only links them in when asked. (Outside
// any namespace: the macro declares the resource's own function where it stands.)
static void registerAssets()
{
    Q_INIT_RESOURCE(assets);
}

void Icons::ensureResources()
{
    // A function-local static is initialised once, so the comma expression calls registerAssets()
    // on the first call only and merely yields true.
    static const bool registered = (registerAssets(), true);
    Q_UNUSED(registered);
}

QString Icons::path(Kind kind)
{
    static const char *const names[] = {
        "layers", "wallet", "mining", "logout", "refresh", "arrow-up", "arrow-down", "send", "qr", "money",
        "back", "copy", "check", "alert", "settings", "contacts", "edit", "remove", "search", "export-history",
        "tag", "link", "paste", "menu", "clear", "lock", "play", "stop"};
    // The table is indexed by int(kind), so its order must match the enum's; this catches an added
    // Kind without a name.
    static_assert(std::size(names) == std::size_t(Kind::stop) + 1, "one file per icon");
    ensureResources();
    return QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(names[int(kind)]));
}

QIcon Icons::icon(Kind kind, const QColor &color, int size)
{
    ensureResources();
    QSvgRenderer renderer(path(kind));
    QIcon result;
    // Two pixmaps of the same logical size: size 24 gives 24x24 at ratio 1 and 48x48 at ratio 2,
    // and QIcon picks one by the screen's density.
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(int(size * scale), int(size * scale));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // The drawing is black: its shape takes the colour asked for, its alpha kept.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

namespace {
// Draws the icon in the token's colour of the moment; the drawing is kept until the look changes.
class ThemedEngine : public QIconEngine {
public:
    ThemedEngine(Icons::Kind kind, Theme::Token token, int size) : m_kind(kind), m_token(token), m_size(size) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return current().pixmap(size, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        current().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return current().actualSize(size, mode, state);
    }
    // The clone starts with an empty cache and draws on first use.
    QIconEngine *clone() const override { return new ThemedEngine(m_kind, m_token, m_size); }
    QString key() const override { return QStringLiteral("orvan-themed"); }

private:
    // Renders again only when Theme::color gives a colour other than the cached one, or on the
    // first call, when m_icon is still null.
    const QIcon &current()
    {
        const QColor colour = Theme::color(m_token);
        if (colour != m_colour || m_icon.isNull()) {
            m_colour = colour;
            m_icon = Icons::icon(m_kind, colour, m_size);
        }
        return m_icon;
    }

    Icons::Kind m_kind;
    Theme::Token m_token;
    int m_size;
    QColor m_colour;
    QIcon m_icon;
};
} // namespace

QIcon Icons::icon(Kind kind, Theme::Token token, int size)
{
    return QIcon(new ThemedEngine(kind, token, size));
}

void Icons::show(QLabel *label, Kind kind, Theme::Token token, int size)
{
    // The lambda rebuilds the pixmap from the token's colour at the moment it runs.
    Theme::follow(label, [label, kind, token, size] { label->setPixmap(icon(kind, Theme::color(token), size).pixmap(size, size)); });
}
