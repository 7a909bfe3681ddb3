#pragma once

#include "chain/Transaction.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

class AddressBook;
class TransactionLabels;

// The own transactions, in chain order, for a list view.
class TransactionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IsSentRole = Qt::UserRole + 1, DateRole, AmountRole, LabelRole, ContactRole };

    using QAbstractListModel::QAbstractListModel;
    void setTransactions(QList<Transaction> transactions);
    const QList<Transaction> &transactions() const { return m_transactions; }
    // Where the rows' labels come from; the rows follow every change of one.
    void setLabels(TransactionLabels *labels);
    // The person's label of a transaction, empty without one.
    QString label(const Transaction &transaction) const;
    // Where the counterparties' names come from; the rows follow every change of the book.
    void setContacts(AddressBook *contacts);
    // The contact's name for the transaction's counterparty, empty when it is none of them.
    QString contactName(const Transaction &transaction) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // "Jan 05, 2025 14:03" in local time; "Unknown date" for an invalid one (a time no date can show).
    static QString formatDate(const QDateTime &timestamp);
    // "- 4.0000" for a sent amount, "+ 12.5000" for a received one.
    static QString formatAmount(const Transaction &transaction);
    // "Jan 05, 2025 14:03:59 UTC+01:00" in local time, naming the zone ("UTC" when it is UTC);
    // "Unknown date" for an invalid one.
    static QString formatFullDate(const QDateTime &timestamp);
    // "Sent 1.5 OVN to <address> on <full date>, transaction ID <id>" ("at an unknown time"
    // instead of the date when it has none).
    static QString describe(const Transaction &transaction);

private:
    void labelChanged(const QString &account, const QString &transactionId);
    // "Sent"/"Received", or "Sent to Alice"/"Received from Alice" for a contact.
    QString kindText(const Transaction &transaction) const;

    QList<Transaction> m_transactions;
    QPointer<TransactionLabels> m_labels;
    QPointer<AddressBook> m_contacts;
};

// Paints one row: the badge, "Sent"/"Received" (to or from a contact, by name) with the date, the signed amount with "OVN", the
// label (if any) on a line of its own below, and an outline around the current row while the
// list has the focus. A row without a label keeps the height it always had.
class TransactionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
