#pragma once

#include "gui/widgets/ScreenStack.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

struct MessageDecoration;
struct ScreenContext;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;
class WalletCubit;
class WalletService;

// The form that sends coins: an amount and a recipient, typed or scanned.
class SendTransactionScreen : public QWidget, public FirstField {
    Q_OBJECT
public:
    explicit SendTransactionScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~SendTransactionScreen() override;
    QWidget *firstField() const override;

    // Fills the form from an `ovn:` payment link (pasted, scanned or handed over by the desktop),
    // or refuses it in the message bar and fills nothing. Never sends: the user presses SEND.
    void openPaymentLink(const QString &link);

private:
    QWidget *buildHeader();
    QWidget *buildAmountInput();
    QWidget *buildFromAccount();
    QWidget *buildToAddress();
    QWidget *buildSendButton();
    // Payment links: the label and message of the last link read, and the ways a link arrives
    // in the recipient field (pasted or dropped at once: read then; typed: read on Enter or SEND).
    QWidget *buildRequestNote();
    void watchRecipientForLinks();
    static bool looksLikeLink(const QString &text);
    // The contacts: names complete in the recipient field (a chosen one puts its address there),
    // and the name of the contact whose address the field holds shows under it.
    QWidget *buildRecipientContact();
    void showRecipientContact();
    // After a send that went through to an address not in the book: "Save as contact".
    void showSendResult(const QString &text, bool isError, const QString &recipient);
    MessageDecoration saveAsContactOffer(const QString &recipient) const;
    void showBalance();
    void onWalletState();
    void setBusy(bool busy);
    void showMessage(const QString &text, bool isError = false);
    // Checks both fields at once and shows each message under its field.
    bool validate();
    void closeTopScreen();
    QCoro::Task<void> _sendTransaction();
    QCoro::Task<void> _scanQRCode();

    ScreenContext &m_context;
    WalletCubit &m_wallet;
    WalletService &m_service;
    QLineEdit *m_amountField = nullptr;
    QLabel *m_amountError = nullptr;
    QLabel *m_balance = nullptr;
    QLabel *m_requestNote = nullptr;
    // The field's last two texts, so a refused paste puts back what was there.
    QString m_recipientBefore, m_recipientNow;
    QLineEdit *m_recipientField = nullptr;
    QLabel *m_recipientError = nullptr;
    QLabel *m_recipientContact = nullptr;
    QCompleter *m_contactCompleter = nullptr;
    QPushButton *m_sendButton = nullptr;
    Spinner *m_sendSpinner = nullptr;
    QPointer<QWidget> m_scanner;
    bool m_busy = false;
};
