#include "gui/wallet/QrDecoder.h"

// Result::text() is UTF-8 with this set (UTF-16 std::wstring otherwise).
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QImage>

namespace {
// The layouts ZXing can read in place; anything else is converted to grey first.
std::optional<ZXing::ImageFormat> viewFormat(QImage::Format format)
{
    constexpr bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    switch (format) {
    case QImage::Format_Grayscale8: return ZXing::ImageFormat::Lum;
    case QImage::Format_RGB888: return ZXing::ImageFormat::RGB;
    case QImage::Format_BGR888: return ZXing::ImageFormat::BGR;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied: return ZXing::ImageFormat::RGBX;
    // 0xAARRGGBB words: B G R A in memory on little-endian machines.
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return little ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
    default: return std::nullopt;
    }
}
} // namespace

std::optional<QString> decodeQr(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QImage source = image;
    auto format = viewFormat(source.format());
    if (!format) {
        source = image.convertToFormat(QImage::Format_Grayscale8);
        format = ZXing::ImageFormat::Lum;
    }
    const ZXing::ImageView view(source.constBits(), source.width(), source.height(), *format,
                                int(source.bytesPerLine()));

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // A hand-held code is small, tilted or sideways more often than not.
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}
