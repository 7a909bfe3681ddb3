#include "gui/app/PaymentLinkInbox.h"

#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/wallet/SendTransactionScreen.h"

#include <utility>

PaymentLinkInbox::PaymentLinkInbox(MyApp &window) : QObject(&window), m_window(window)
{
    // Queued: the wallet opens while the navigator is still announcing its new top.
    connect(&window, &MyApp::walletOpened, this, &PaymentLinkInbox::showPending, Qt::QueuedConnection);
}

void PaymentLinkInbox::deliver(const QString &link)
{
    if (link.isEmpty())
        return;
    m_pending = link;
    showPending();
}

void PaymentLinkInbox::showPending()
{
    // Locked, logged out or not yet unlocked: the link waits for the wallet home.
    if (m_pending.isEmpty() || !m_window.isWalletUnlocked())
        return;
    Navigator &navigator = m_window.navigator();
    auto *send = qobject_cast<SendTransactionScreen *>(navigator.top());
    if (!send) {
        send = new SendTransactionScreen(m_window.context());
        navigator.push(send);
    }
    send->openPaymentLink(std::exchange(m_pending, QString()));
}
