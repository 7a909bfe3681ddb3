/*
 * Filters the transaction history by direction, date range and search text. It is a proxy whose
 * m_rows lists the shown source rows in ascending order. Text search reads per-row SearchRow
 * caches of the folded id, amount texts, label and a party index. These caches are built when a
 * filter needs them and otherwise in timed slices driven by a zero-interval timer. Counterparty
 * addresses are interned as parties, whose looked-up names and match results are cached until the
 * search text or the names change. Appended source rows become row inserts, label changes insert
 * or remove single rows, and other structural changes become full resets.
 */
#include "gui/wallet/TransactionFilterModel.h"

#include "gui/wallet/TransactionListModel.h"
#include "platform/Numbers.h"
#include "wallet/TransactionCsv.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {
// One idle slice of making search texts; a key pressed meanwhile waits at most this long.
constexpr qint64 kSliceNs = 6'000'000;
} // namespace

TransactionFilterModel::TransactionFilterModel(QObject *parent) : QAbstractProxyModel(parent)
{
    // With interval 0, the timer fires on each pass of the event loop, and each timeout runs one
    // prepareSlice.
    m_prepare.setInterval(0);
    connect(&m_prepare, &QTimer::timeout, this, &TransactionFilterModel::prepareSlice);
}

void TransactionFilterModel::setHistory(TransactionListModel *history)
{
    setSourceModel(history);
}

// Accepts only a TransactionListModel (asserted), or null. The old source's connections and the
// search caches are dropped, the rows are recomputed, and background preparation is scheduled, all
// inside one reset.
void TransactionFilterModel::setSourceModel(QAbstractItemModel *model)
{
    auto *history = qobject_cast<TransactionListModel *>(model);
    Q_ASSERT(!model || history);
    beginResetModel();
    if (m_history)
        disconnect(m_history, nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(history);
    m_history = history;
    m_search.clear();
    if (history) {
        // Each begin-signal starts a reset here, and sourceReset ends it. Every path into
        // sourceReset must already have begun a reset.
        connect(history, &QAbstractItemModel::modelAboutToBeReset, this, &TransactionFilterModel::beginResetModel);
        connect(history, &QAbstractItemModel::modelReset, this, &TransactionFilterModel::sourceReset);
        connect(history, &QAbstractItemModel::rowsInserted, this, &TransactionFilterModel::sourceRowsInserted);
        // The history never removes or moves single rows; should it, the rows are taken anew.
        connect(history, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TransactionFilterModel::beginResetModel);
        connect(history, &QAbstractItemModel::rowsRemoved, this, &TransactionFilterModel::sourceReset);
        connect(history, &QAbstractItemModel::rowsAboutToBeMoved, this, &TransactionFilterModel::beginResetModel);
        connect(history, &QAbstractItemModel::rowsMoved, this, &TransactionFilterModel::sourceReset);
        connect(history, &QAbstractItemModel::dataChanged, this, &TransactionFilterModel::sourceDataChanged);
        connect(history, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &TransactionFilterModel::sourceLayoutAboutToChange);
        connect(history, &QAbstractItemModel::layoutChanged, this, &TransactionFilterModel::sourceLayoutChanged);
        // For an empty history last < first, and matching returns no rows.
        m_rows = matching(0, history->rowCount() - 1);
        prepareLater();
    } else {
        m_rows.clear();
    }
    endResetModel();
}

// Text is trimmed and case-folded, and the same folded text changes nothing. Going from "ab" to
// "abc" narrows, so only the shown rows are tested. Going from "abc" to "ab" does not, so every
// row is scanned again.
void TransactionFilterModel::setSearchText(const QString &text)
{
    const QString folded = text.trimmed().toCaseFolded();
    if (folded == m_text)
        return;
    // A longer text only narrows what shows: look at the shown rows alone.
    const bool narrows = folded.contains(m_text);
    m_text = folded;
    m_matcher.setPattern(folded);
    // Cached party results belong to the old text; -1 marks them unknown.
    std::fill(m_partyMatches.begin(), m_partyMatches.end(), -1);
    refilter(narrows);
}

void TransactionFilterModel::setDirection(Direction direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    refilter(false);
}

// Bounds given in reverse order are swapped, so day 10 to day 3 filters day 3 to day 10. An
// invalid bound leaves that side open.
void TransactionFilterModel::setDateRange(const QDate &from, const QDate &to)
{
    QDate first = from, last = to;
    if (first.isValid() && last.isValid() && first > last)
        std::swap(first, last);
    if (first == m_from && last == m_to)
        return;
    m_from = first;
    m_to = last;
    // Local days: compare milliseconds with the day's bounds, never a date per row (each local
    // conversion costs microseconds).
    m_fromMs = first.isValid() ? first.startOfDay().toMSecsSinceEpoch() : 0;
    // The upper bound is the start of the day after the last day and is exclusive. A transaction
    // at 23:59 on the last day passes; one at the next midnight does not.
    m_toMs = last.isValid() ? last.addDays(1).startOfDay().toMSecsSinceEpoch() : 0;
    refilter(false);
}

void TransactionFilterModel::setNameLookup(NameLookup lookup)
{
    m_names = std::move(lookup);
    namesChanged();
}

// Cached names are cleared, so partyMatches asks the lookup again. The rows are refiltered only
// while searching, because names matter only to text search.
void TransactionFilterModel::namesChanged()
{
    for (Party &party : m_parties) {
        party.named = false;
        party.name.clear();
    }
    std::fill(m_partyMatches.begin(), m_partyMatches.end(), -1);
    if (!m_text.isEmpty())
        refilter(false);
}

bool TransactionFilterModel::isFiltering() const
{
    return !m_text.isEmpty() || m_direction != Direction::all || m_from.isValid() || m_to.isValid();
}

// True once every source row has its SearchRow, or when there is no history.
bool TransactionFilterModel::isPrepared() const
{
    return !m_history || m_search.size() >= std::size_t(m_history->rowCount());
}

QList<Transaction> TransactionFilterModel::shownTransactions() const
{
    QList<Transaction> shown;
    shown.reserve(qsizetype(m_rows.size()));
    for (const int row : m_rows)
        shown.append(m_history->transactions().at(row));
    return shown;
}

// Proxy row to source row through m_rows, then to the history's transaction.
const Transaction &TransactionFilterModel::transactionAt(int row) const
{
    return m_history->transactions().at(m_rows.at(std::size_t(row)));
}

// A flat list with one column; anything else has no index.
QModelIndex TransactionFilterModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || std::size_t(row) >= m_rows.size() || column != 0)
        return {};
    return createIndex(row, column);
}

QModelIndex TransactionFilterModel::parent(const QModelIndex &) const
{
    return {};
}

int TransactionFilterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TransactionFilterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool TransactionFilterModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_rows.empty();
}

QModelIndex TransactionFilterModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!m_history || !proxyIndex.isValid() || std::size_t(proxyIndex.row()) >= m_rows.size())
        return {};
    return m_history->index(m_rows[std::size_t(proxyIndex.row())]);
}

// Binary search works because m_rows is ascending. A source row that is filtered out maps to an
// invalid index.
QModelIndex TransactionFilterModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const auto found = std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceIndex.row());
    if (found == m_rows.cend() || *found != sourceIndex.row())
        return {};
    return createIndex(int(found - m_rows.cbegin()), 0);
}

// The narrowing path tests only the rows already shown. It builds every search row first, because
// accepts reads them. If the result equals m_rows, no signal is sent.
void TransactionFilterModel::refilter(bool narrows)
{
    if (!m_history)
        return;
    std::vector<int> rows;
    if (narrows) {
        if (!m_text.isEmpty())
            ensureSearchRows(m_history->rowCount());
        rows.reserve(m_rows.size());
        for (const int row : m_rows)
            if (accepts(row))
                rows.push_back(row);
    } else {
        rows = matching(0, m_history->rowCount() - 1);
    }
    if (rows == m_rows)
        return;
    // One reset, one layout of the view: removing thousands of scattered ranges one by one
    // would cost each its own signal and layout.
    beginResetModel();
    m_rows.swap(rows);
    endResetModel();
}

// Ends the reset that the caller began. Parties and their cached names survive, because they are
// keyed by address and not by row.
void TransactionFilterModel::sourceReset()
{
    // Another history (another account, or a chain that changed under the kept one): the
    // search texts go with the old rows; the addresses' names stay.
    m_search.clear();
    m_rows = matching(0, m_history->rowCount() - 1);
    endResetModel();
    prepareLater();
}

// Only rows appended at the end take the fast path. With 100 rows, an insert of 100..101 gives
// last 101 = rowCount 102 − 1, so rows are appended. An insert of 0..1 shifts every row and
// resets.
void TransactionFilterModel::sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (last != m_history->rowCount() - 1) {
        // Inserted before the end: every later row's place changed.
        beginResetModel();
        sourceReset();
        return;
    }
    const std::vector<int> added = matching(first, last);
    prepareLater();
    if (added.empty())
        return;
    // Appended source rows are larger than any row shown, so adding them at the end keeps m_rows
    // ascending.
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at + int(added.size()) - 1);
    m_rows.insert(m_rows.end(), added.cbegin(), added.cend());
    endInsertRows();
}

// An empty role list means any role may have changed. Cached labels are updated only for rows
// already prepared; a row prepared later reads the fresh label.
void TransactionFilterModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                               const QList<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    const int first = topLeft.row(), last = bottomRight.row();
    // Only a label can change what the search finds: a row whose label now matches joins, one
    // whose label no longer does leaves.
    if (roles.isEmpty() || roles.contains(TransactionListModel::LabelRole)) {
        for (int row = first; row <= last && std::size_t(row) < m_search.size(); ++row)
            m_search[std::size_t(row)].label = m_history->label(m_history->transactions().at(row)).toCaseFolded();
        // Without search text, a label cannot change whether a row is accepted. Otherwise each row
        // is inserted or removed at its lower_bound place, which keeps the order.
        for (int row = first; !m_text.isEmpty() && row <= last; ++row) {
            const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), row);
            const bool shown = found != m_rows.end() && *found == row;
            const int at = int(found - m_rows.begin());
            if (shown == accepts(row))
                continue;
            if (shown) {
                beginRemoveRows({}, at, at);
                m_rows.erase(found);
                endRemoveRows();
            } else {
                beginInsertRows({}, at, at);
                m_rows.insert(found, row);
                endInsertRows();
            }
        }
    }
    // One signal for the rows shown in the range, however many.
    const auto begin = std::lower_bound(m_rows.cbegin(), m_rows.cend(), first);
    const auto end = std::upper_bound(begin, m_rows.cend(), last);
    if (begin != end)
        emit dataChanged(index(int(begin - m_rows.cbegin()), 0), index(int(end - m_rows.cbegin()) - 1, 0), roles);
}

// The rows stay where they are, so the proxy passes the layout signals on without remapping.
void TransactionFilterModel::sourceLayoutAboutToChange()
{
    // The history changes its layout only for rows whose height changed; none moves.
    emit layoutAboutToBeChanged();
}

void TransactionFilterModel::sourceLayoutChanged()
{
    emit layoutChanged();
}

std::vector<int> TransactionFilterModel::matching(int first, int last)
{
    std::vector<int> rows;
    if (!m_history || last < first)
        return rows;
    // The search rows are built up to last once before the loop, so the ensureSearchRows call
    // inside accepts finds nothing left to do.
    if (!m_text.isEmpty())
        ensureSearchRows(last + 1);
    rows.reserve(std::size_t(last - first + 1));
    for (int row = first; row <= last; ++row)
        if (accepts(row))
            rows.push_back(row);
    return rows;
}

// Tests the cheap filters first: direction, then time, then text. While any date bound is set, a
// transaction without a time is excluded.
bool TransactionFilterModel::accepts(int sourceRow)
{
    const Transaction &transaction = m_history->transactions().at(sourceRow);
    if ((m_direction == Direction::sent && !transaction.isSent()) ||
        (m_direction == Direction::received && transaction.isSent()))
        return false;
    if (m_from.isValid() || m_to.isValid()) {
        if (!transaction.hasTime())
            return false;
        const qint64 ms = transaction.msSinceEpoch();
        if ((m_from.isValid() && ms < m_fromMs) || (m_to.isValid() && ms >= m_toMs))
            return false;
    }
    if (m_text.isEmpty())
        return true;
    ensureSearchRows(sourceRow + 1);
    const SearchRow &search = m_search[std::size_t(sourceRow)];
    // A row matches when the text is found in the counterparty's address or name, the id, either
    // amount text, or the label.
    return partyMatches(search.party) || matchesText(search.id) || matchesText(search.amounts) ||
           matchesText(search.label);
}

// Appends in row order, so m_search[i] always belongs to source row i; it only grows.
void TransactionFilterModel::ensureSearchRows(int upTo)
{
    if (std::size_t(upTo) <= m_search.size())
        return;
    for (int row = int(m_search.size()); row < upTo; ++row)
        m_search.push_back(searchRow(row));
}

// Starts the timer only while rows are still unprepared and it is not already running.
void TransactionFilterModel::prepareLater()
{
    if (m_history && m_search.size() < std::size_t(m_history->rowCount()) && !m_prepare.isActive())
        m_prepare.start();
}

// Works in batches of 64 rows and checks the clock after each batch. When the slice is used up it
// returns with the timer still running, so the next pass carries on. The timer stops once every
// row is prepared, or at once when there is no history.
void TransactionFilterModel::prepareSlice()
{
    const int rows = m_history ? m_history->rowCount() : 0;
    QElapsedTimer slice;
    slice.start();
    while (m_search.size() < std::size_t(rows)) {
        ensureSearchRows(std::min(rows, int(m_search.size()) + 64));
        if (slice.nsecsElapsed() > kSliceNs)
            return;
    }
    m_prepare.stop();
}

TransactionFilterModel::SearchRow TransactionFilterModel::searchRow(int sourceRow)
{
    const Transaction &transaction = m_history->transactions().at(sourceRow);
    SearchRow row;
    row.party = partyOf(counterparty(transaction));
    // Folding a text that needs none shares it: hexadecimal ids cost nothing here.
    row.id = transaction.transactionId().toCaseFolded();
    // Both amount forms, joined by a space, so a search matches whichever form is typed.
    row.amounts = fourDecimals(transaction.amount()) + u' ' + exactDecimal(transaction.amount());
    row.label = m_history->label(transaction).toCaseFolded();
    return row;
}

// Interns each address once. m_partyMatches grows together with m_parties, so both are indexed by
// the same party number.
int TransactionFilterModel::partyOf(const QString &address)
{
    const auto known = m_partyIndex.constFind(address);
    if (known != m_partyIndex.cend())
        return *known;
    const int party = int(m_parties.size());
    m_parties.append({address, address.toCaseFolded(), {}, false});
    m_partyMatches.push_back(-1);
    m_partyIndex.insert(address, party);
    return party;
}

// The match cache has three states: -1 unknown, 0 no, 1 yes. The name is looked up once per party
// until namesChanged clears it; a missing lookup gives an empty name.
bool TransactionFilterModel::partyMatches(int party)
{
    signed char &known = m_partyMatches[std::size_t(party)];
    if (known < 0) {
        Party &entry = m_parties[party];
        if (!entry.named) {
            entry.name = m_names ? m_names(entry.address).toCaseFolded() : QString();
            entry.named = true;
        }
        known = matchesText(entry.folded) || matchesText(entry.name);
    }
    return known > 0;
}

// An empty text never matches, so an empty label or name matches no search.
bool TransactionFilterModel::matchesText(const QString &text) const
{
    return !text.isEmpty() && m_matcher.indexIn(text) >= 0;
}
