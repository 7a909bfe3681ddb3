#pragma once

#include "chain/Transaction.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// The person's own names for transactions, kept on this computer only, per account (address)
// and per transaction id. The id is what the key service named the transaction when it signed
// it and the node refuses a second transaction under a known id, so it is the one value that
// stays the same however often and from whichever node the chain is read.
//
// One file holds every account's labels, written whole, atomically and owner-only at each
// change: {"version":1,"accounts":{"<address>":{"<transaction id>":"<label>"}}}. A file that
// cannot be read as that is ignored (logged once, without its contents) and replaced at the
// next save; the labels of accounts other than the one changed are written back as they were.
class TransactionLabels : public QObject {
    Q_OBJECT
public:
    static constexpr int kVersion = 1;
    // Characters (UTF-16 units, as a text field counts them).
    static constexpr int kMaxLength = 200;

    // An empty path keeps the labels of this run only.
    explicit TransactionLabels(QString path = {}, QObject *parent = nullptr);

    const QString &path() const { return m_path; }

    // The address a transaction of the own history belongs to.
    static const QString &account(const Transaction &transaction)
    {
        return transaction.isSent() ? transaction.sender() : transaction.recipient();
    }
    // `oneLine` (one space for each run of line breaks and controls, no bidirectional controls,
    // trimmed), at most kMaxLength long and never ending in half a surrogate pair.
    static QString cleaned(const QString &text);

    QString label(const QString &account, const QString &transactionId) const;
    QString label(const Transaction &transaction) const
    {
        return label(account(transaction), transaction.transactionId());
    }

    // Why a label was not kept: the transaction has no ID to keep it under, or the file could not
    // be written (`error`, as the file system said it).
    struct Refusal {
        bool noId = false;
        QString error;
    };
    // Keeps the cleaned text (an empty one removes the label) and writes the file. Returns the
    // refusal, none when written; after a refusal nothing changed.
    std::optional<Refusal> setLabel(const QString &account, const QString &transactionId, const QString &text);
    std::optional<Refusal> setLabel(const Transaction &transaction, const QString &text)
    {
        return setLabel(account(transaction), transaction.transactionId(), text);
    }

    // True once after the file was found damaged, so that the person hears of it one time.
    bool takeDamageNotice();

    // Drops what was read; the next look-up reads the file again (after logout removed it).
    void forget();
    // False when a file is there and could not be removed.
    bool remove() const;

    using Accounts = QHash<QString, QHash<QString, QString>>;
    static QByteArray toJson(const Accounts &accounts);
    // Throws FormatError when the text is not a labels file of this version.
    static Accounts fromJson(const QByteArray &bytes);

signals:
    void labelChanged(const QString &account, const QString &transactionId);

private:
    void load() const;
    QString save(const Accounts &accounts) const;

    QString m_path;
    mutable bool m_loaded = false;
    mutable bool m_damaged = false;
    mutable Accounts m_accounts;
};
