#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One running wallet per profile: the first start holds a lock in the profile's data folder and
// listens on a local socket named after that folder; a later start tells the first one to come
// to the front and leaves. A lock left by a run that crashed is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);

    // False in a later start, which has asked the running one to come to the front.
    bool isFirst() const { return m_first; }

signals:
    void activationRequested();

private:
    QLockFile m_lock;
    QLocalServer m_server;
    bool m_first = false;
};
