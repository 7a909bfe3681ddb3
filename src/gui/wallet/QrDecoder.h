#pragma once

#include <QString>

#include <optional>

class QImage;

// Reads the first valid QR code in `image`, exactly as encoded (no trimming). Other
// symbologies are ignored, so a product barcode in view is never taken for an address.
std::optional<QString> decodeQr(const QImage &image);
