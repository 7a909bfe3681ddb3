#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalSocket;

// One running wallet per profile: the first start holds a lock in the profile's data folder and
// listens on a local socket named after that folder (its owner's alone); a later start tells the
// first one to come to the front, handing over the payment link it was started with, and leaves.
// A lock left by a run that crashed is taken over.
//
// A later start writes one line: "raise", or "open <link>" with a link that starts with "ovn:".
// The first reads lines of at most kMaxLineBytes and ignores any other line; a connection whose
// line runs longer is dropped.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // A longer link (UTF-8 bytes) is not handed over: the running wallet only comes to the front.
    static constexpr qsizetype kMaxLinkBytes = 4096;
    static constexpr qsizetype kMaxLineBytes = kMaxLinkBytes + 6; // "open " and the line end

    // `link`, when not empty, goes to the running wallet if there is one.
    explicit SingleInstance(const QString &dataFolder, const QString &link = {}, QObject *parent = nullptr);

    // False in a later start, which has asked the running one to come to the front.
    bool isFirst() const { return m_first; }

    // The first command-line argument after the program's name that starts with "ovn:" in any
    // case, else empty.
    static QString paymentLink(const QStringList &arguments);
    // The local socket a profile's running wallet listens on.
    static QString serverName(const QString &dataFolder);

signals:
    // Each understood line, "open" included, asks for the window.
    void activationRequested();
    void linkReceived(const QString &link);

private:
    void readLines(QLocalSocket *socket);

    QLockFile m_lock;
    QLocalServer m_server;
    bool m_first = false;
};
