#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>

class HttpClient;

// The key service's answer, kept as the exact bytes it sent: nodes receive it unchanged.
struct SignedTransaction {
    QByteArray json;
};

// Signs a transaction at the key service and offers it to the nodes until one accepts it.
class TransactionSender : public QObject {
    Q_OBJECT
public:
    TransactionSender(HttpClient &http, QString keyServiceUrl, QObject *parent = nullptr);

    // Has the key service sign; fails with a message on any problem.
    QCoro::Task<SignedTransaction> sign(QString privateKey, QString recipient, double amount);
    // Offers the signed transaction to `nodes` in a fresh random order until one answers 201:
    // the node that took it, or nothing.
    QCoro::Task<std::optional<QString>> broadcast(SignedTransaction transaction, QStringList nodes);

private:
    HttpClient &m_http;
    QString m_keyServiceUrl;
};
