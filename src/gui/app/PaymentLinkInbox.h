#pragma once

#include <QObject>
#include <QString>

class MyApp;

// Payment links handed to the wallet (the one it was started with, those a later start hands
// over) wait here until the wallet is open: its home on the stack and not locked. Then the Send
// screen shows on top of whatever is open, filled from the link; a Send screen already on top is
// filled instead. Only the latest link waits. Nothing is sent until the user presses SEND.
class PaymentLinkInbox : public QObject {
    Q_OBJECT
public:
    explicit PaymentLinkInbox(MyApp &window);

    // An empty link is none.
    void deliver(const QString &link);
    // The link that waits for the wallet to open; empty when none does.
    QString pending() const { return m_pending; }

private:
    void showPending();

    MyApp &m_window;
    QString m_pending;
};
