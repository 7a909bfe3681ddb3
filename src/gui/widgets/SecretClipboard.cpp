/*
 * Puts secrets on the clipboard as text along with a password-manager hint, and keeps only a
 * SHA-256 fingerprint of the latest one. A timer, application quit or clearCopiedSecret can clear
 * the clipboard. Each does so only if the clipboard text still hashes to its fingerprint, and then
 * records whether that fingerprint was the latest secret.
 */
#include "gui/widgets/SecretClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {
QByteArray fingerprint(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// The last secret put on the clipboard, as a fingerprint: no second copy of it is kept.
QByteArray &lastCopied()
{
    static QByteArray value;
    return value;
}

bool &lastCleared()
{
    static bool value = false;
    return value;
}

void clearIfStill(QClipboard *clipboard, const QByteArray &copied)
{
    if (!copied.isEmpty() && fingerprint(clipboard->text()) == copied) {
        clipboard->clear();
        // A timer left from an older copy can still clear matching text, but the flag then stays
        // false because a newer secret was copied since.
        lastCleared() = copied == lastCopied();
    }
}
} // namespace

void copySecret(const QString &text, std::chrono::milliseconds clearAfter)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data);
    // The quit hook is connected on the first copy only, so it is added once however many secrets
    // are copied.
    const bool first = lastCopied().isEmpty();
    lastCopied() = fingerprint(text);
    lastCleared() = false;
    if (first) // a secret must not outlive the wallet on the clipboard
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, clipboard, &clearCopiedSecret);
    // The lambda captures the fingerprint at copy time, so a later copy gets its own timer and
    // does not extend this one.
    QTimer::singleShot(clearAfter, clipboard, [clipboard, copied = lastCopied()] { clearIfStill(clipboard, copied); });
}

void clearCopiedSecret()
{
    clearIfStill(QGuiApplication::clipboard(), lastCopied());
}

bool copiedSecretWasCleared()
{
    return lastCleared();
}
