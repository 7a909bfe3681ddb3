#include "gui/widgets/SecretClipboard.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {
QByteArray fingerprint(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}
} // namespace

void copySecret(const QString &text, std::chrono::milliseconds clearAfter)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data);
    // Only a fingerprint waits for the timer: no second copy of the secret is kept.
    QTimer::singleShot(clearAfter, clipboard, [clipboard, copied = fingerprint(text)] {
        if (fingerprint(clipboard->text()) == copied)
            clipboard->clear();
    });
}
