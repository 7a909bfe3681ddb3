#pragma once

#include "chain/Transaction.h"

#include <QWidget>

struct ScreenContext;
class QVBoxLayout;

// Everything about one transaction of the history, each value in full with a copy button.
class TransactionDetailsScreen : public QWidget {
    Q_OBJECT
public:
    TransactionDetailsScreen(ScreenContext &context, Transaction transaction, QWidget *parent = nullptr);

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
    };

    QWidget *buildSummary();
    QWidget *buildField(const Field &field);

    ScreenContext &m_context;
    const Transaction m_transaction;
};
