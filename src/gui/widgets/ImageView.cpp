#include "gui/widgets/ImageView.h"

#include <QPainter>

// The resources live in the static GUI library, which only links them in when asked.
static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

ImageView::ImageView(const QString &assetPath, QSize preferred, QWidget *parent)
    : QWidget(parent), m_assetPath(assetPath), m_preferred(preferred)
{
    initAssets();
    m_pixmap.load(assetPath);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaximumSize(preferred);
}

QSize ImageView::minimumSizeHint() const
{
    // Small windows may shrink the art to a third, no further.
    return m_preferred / 3;
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize size = m_pixmap.size().scaled(this->size().boundedTo(m_preferred), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawPixmap(target, m_pixmap);
}
