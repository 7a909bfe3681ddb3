#pragma once

#include "chain/Transaction.h"

#include <QWidget>


struct ScreenContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TransactionLabels;

// Everything about one transaction of the history, each value in full with a copy button, and
// the person's own label for it.
class TransactionDetailsScreen : public QWidget {
    Q_OBJECT
public:
    TransactionDetailsScreen(ScreenContext &context, Transaction transaction, QWidget *parent = nullptr);
    // Keeps a label typed but not yet kept (the window closing with the screen open).
    ~TransactionDetailsScreen() override;

private:
    struct Field {
        const char *valueName;
        const char *copyName;
        QString caption;
        QString value;
        QString clipboardText;
        QString copyTip;    // the copy button's tooltip and accessible name
        QString confirmation;
        bool monospace = false;
        bool copyable = true; // false: nothing worth copying, the button hidden
        bool contact = false; // the counterparty: its contact's name, or "Save as contact"
    };

    QWidget *buildSummary();
    QWidget *buildField(const Field &field);
    QWidget *buildLabel();
    // Under the counterparty: the contact's name when the address is in the book, else a button
    // that opens the contact form with the address filled in. Follows the book.
    QWidget *buildContact();
    void showContact();
    // Keeps the field's text as the label when it changed; says so only when that fails.
    void keepLabel(bool tellFailure = true);
    // Back, Escape and Close.
    void leave();

    ScreenContext &m_context;
    const Transaction m_transaction;
    TransactionLabels &m_labels; // the wallet service's, which outlives every screen
    QLineEdit *m_label = nullptr;
    QLabel *m_contactName = nullptr;
    QPushButton *m_saveContact = nullptr;
};
