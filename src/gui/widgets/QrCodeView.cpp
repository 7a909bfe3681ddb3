#include "gui/widgets/QrCodeView.h"

#include "gui/widgets/Theme.h"

#include <QPainter>

#include <qrcodegen/qrcodegen.hpp>

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

QrCodeView::QrCodeView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSide, kSide);
}

bool QrCodeView::setText(const QString &text)
{
    m_text = text;
    m_size = 0;
    m_modules.clear();
    const QByteArray utf8 = text.toUtf8();
    try {
        // makeSegments reads up to the first NUL; such a text goes in whole as bytes.
        const std::vector<QrSegment> segments =
            utf8.contains('\0') ? std::vector<QrSegment>{QrSegment::makeBytes(
                                      std::vector<std::uint8_t>(utf8.cbegin(), utf8.cend()))}
                                : QrSegment::makeSegments(utf8.constData());
        // No raising of the level: the code stays at L, as small as the text allows.
        const QrCode code = QrCode::encodeSegments(segments, QrCode::Ecc::LOW, QrCode::MIN_VERSION,
                                                   QrCode::MAX_VERSION, -1, false);
        m_size = code.getSize();
        m_modules.resize(std::size_t(m_size * m_size));
        for (int y = 0; y < m_size; ++y)
            for (int x = 0; x < m_size; ++x)
                m_modules[std::size_t(y * m_size + x)] = code.getModule(x, y);
    } catch (const std::length_error &) {
        m_size = 0;
        m_modules.clear();
    }
    update();
    return m_size > 0;
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::Token::qrPaper));
    if (m_size == 0)
        return;
    const QColor ink = Theme::color(Theme::Token::qrInk);
    // Module edges are rounded to whole pixels so neighbours meet exactly.
    const qreal step = qreal(kSide - 2 * kQuietMargin) / m_size;
    const auto edge = [&](int i) { return kQuietMargin + qRound(i * step); };
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x)
            if (m_modules[std::size_t(y * m_size + x)])
                painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)), ink);
}
