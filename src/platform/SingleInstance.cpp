#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {
const QByteArray kOpen = QByteArrayLiteral("open ");

bool isPaymentLink(QStringView text)
{
    return text.startsWith(QLatin1String("ovn:"), Qt::CaseInsensitive);
}

QByteArray requestFor(const QString &link)
{
    const QByteArray bytes = link.toUtf8();
    // A line break would end the line early and make the rest a line of its own.
    if (link.isEmpty() || bytes.size() > SingleInstance::kMaxLinkBytes || bytes.contains('\n') || bytes.contains('\r'))
        return QByteArrayLiteral("raise\n");
    return kOpen + bytes + '\n';
}
} // namespace

QString SingleInstance::serverName(const QString &dataFolder)
{
    const QByteArray digest = QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("orvan-wallet-") + QString::fromLatin1(digest.toHex().left(24));
}

QString SingleInstance::paymentLink(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isPaymentLink(arguments[i]))
            return arguments[i];
    return {};
}

SingleInstance::SingleInstance(const QString &dataFolder, const QString &link, QObject *parent)
    : QObject(parent), m_lock(QDir(dataFolder).filePath(QStringLiteral("wallet.lock")))
{
    makeOwnerOnlyFolder(dataFolder);
    // A lock whose process is gone counts as stale at once.
    m_lock.setStaleLockTime(0);
    const QString name = serverName(dataFolder);
    m_first = m_lock.tryLock(0);
    if (!m_first) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(1000)) {
            socket.write(requestFor(link));
            socket.waitForBytesWritten(1000);
        }
        return;
    }
    QLocalServer::removeServer(name); // left behind by a run that crashed
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            // Holds one line at most: a longer one shows as a full buffer without a line end.
            socket->setReadBufferSize(kMaxLineBytes);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                readLines(socket); // what came with the end
                socket->deleteLater();
            });
            readLines(socket);
        }
    });
    m_server.listen(name);
}

void SingleInstance::readLines(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(kMaxLineBytes + 1);
        if (!line.endsWith('\n')) { // longer than any line taken
            socket->abort();
            return;
        }
        line.chop(1);
        if (line == "raise") {
            emit activationRequested();
        } else if (line.startsWith(kOpen)) {
            const QString link = QString::fromUtf8(line.mid(kOpen.size()));
            if (!isPaymentLink(link))
                continue;
            emit linkReceived(link);
            emit activationRequested();
        }
    }
    // A line that does not end within the bound: nothing more of this connection is read.
    if (socket->bytesAvailable() >= kMaxLineBytes)
        socket->abort();
}
