#pragma once

#include "chain/Transaction.h"

#include <QAbstractProxyModel>
#include <QDate>
#include <QHash>
#include <QStringMatcher>
#include <QTimer>

#include <functional>
#include <vector>

class TransactionListModel;

// The rows of the history that the search lets through, in the history's order.
//
// The text matches, ignoring case, anywhere in the counterparty's address, the contact name the
// lookup gives for it, the label, the transaction id, or the amount: as shown ("4.0000") and as
// its exact plain decimal ("4", "4.5", "0.00000001"), so typing the amount as a person writes it
// finds it. Dates are local days, both ends included; a transaction without a time is left out
// only while a range is set.
//
// A history of tens of thousands of rows is filtered at each keystroke: each row's folded search
// texts are made once and kept (in slices of a few milliseconds while the event loop is idle,
// after rows arrive; at once for what is left when a search comes first), so a keystroke is one
// pass of a string matcher; a label or name change remakes only what it touches. A change of the search resets the rows (one layout of the view); rows a refresh
// appends are filtered alone and appended, so the view keeps its place.
class TransactionFilterModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    enum class Direction { all, sent, received };
    using NameLookup = std::function<QString(const QString &address)>;

    explicit TransactionFilterModel(QObject *parent = nullptr);

    // The history shown; also takes a TransactionListModel through setSourceModel().
    void setHistory(TransactionListModel *history);
    TransactionListModel *history() const { return m_history; }
    void setSourceModel(QAbstractItemModel *model) override;

    void setSearchText(const QString &text);
    void setDirection(Direction direction);
    // Null dates leave that end open; a reversed range is read the right way round.
    void setDateRange(const QDate &from, const QDate &to);
    // The contact name of an address, empty without one; call namesChanged() after the names
    // behind it change.
    void setNameLookup(NameLookup lookup);
    void namesChanged();

    // Whether anything narrows the history.
    bool isFiltering() const;
    // Whether every row's search texts are made (the first search then costs one pass).
    bool isPrepared() const;
    // The transactions shown, in the shown order.
    QList<Transaction> shownTransactions() const;
    const Transaction &transactionAt(int row) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

private:
    // One counterparty address, with its folded texts; rows point at it.
    struct Party {
        QString address;
        QString folded;
        QString name; // folded; valid while `named`
        bool named = false;
    };
    // What the text search looks at in one row, folded.
    struct SearchRow {
        int party = -1;
        QString id;
        QString amounts; // "4.0000 4"
        QString label;
    };

    // Filters again; `narrows`: only rows shown now can pass.
    void refilter(bool narrows);
    void sourceReset();
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceLayoutAboutToChange();
    void sourceLayoutChanged();
    // The rows from `first` on that pass, as source rows.
    std::vector<int> matching(int first, int last);
    bool accepts(int sourceRow);
    void ensureSearchRows(int upTo);
    // Makes search texts ahead of the first search, a slice at a time.
    void prepareLater();
    void prepareSlice();
    SearchRow searchRow(int sourceRow);
    int partyOf(const QString &address);
    // Whether the text matches the party's address or name; kept until the text or names change.
    bool partyMatches(int party);
    bool matchesText(const QString &text) const;

    TransactionListModel *m_history = nullptr;
    std::vector<int> m_rows; // source rows shown

    QString m_text; // folded
    QStringMatcher m_matcher;
    Direction m_direction = Direction::all;
    QDate m_from, m_to;
    qint64 m_fromMs = 0, m_toMs = 0; // [from, to) in ms since the epoch

    NameLookup m_names;
    std::vector<SearchRow> m_search; // by source row, made up to its size
    QTimer m_prepare;
    QList<Party> m_parties;
    QHash<QString, int> m_partyIndex;
    std::vector<signed char> m_partyMatches; // by party, for m_text: -1 not yet known
};
