#include "gui/widgets/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in the static GUI library, which only links them in when asked. (Outside
// any namespace: the macro declares the resource's own function where it stands.)
static void registerAssets()
{
    Q_INIT_RESOURCE(assets);
}

static void initAssets()
{
    static const bool registered = (registerAssets(), true);
    Q_UNUSED(registered);
}

QString Icons::path(Kind kind)
{
    static const char *const names[] = {
        "layers", "wallet", "mining", "logout", "refresh", "arrow-up", "arrow-down", "send", "qr", "money",
        "back", "copy", "check", "alert", "settings", "contacts", "edit", "remove", "search", "export-history",
        "tag", "link", "paste", "menu", "clear", "lock", "play", "stop"};
    static_assert(std::size(names) == std::size_t(Kind::stop) + 1, "one file per icon");
    initAssets();
    return QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(names[int(kind)]));
}

QIcon Icons::icon(Kind kind, const QColor &color, int size)
{
    initAssets();
    QSvgRenderer renderer(path(kind));
    QIcon result;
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
