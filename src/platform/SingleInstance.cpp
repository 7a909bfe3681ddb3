#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {
QString socketName(const QString &dataFolder)
{
    const QByteArray digest = QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("orvan-wallet-") + QString::fromLatin1(digest.toHex().left(24));
}
} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_lock(QDir(dataFolder).filePath(QStringLiteral("wallet.lock")))
{
    makeOwnerOnlyFolder(dataFolder);
    // A lock whose process is gone counts as stale at once.
    m_lock.setStaleLockTime(0);
    const QString name = socketName(dataFolder);
    m_first = m_lock.tryLock(0);
    if (!m_first) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(1000)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
        }
        return;
    }
    QLocalServer::removeServer(name); // left behind by a run that crashed
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit activationRequested();
        }
    });
    m_server.listen(name);
}
