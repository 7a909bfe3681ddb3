/*
 * Backs the wallet's history list: TransactionListModel keeps the transactions in the order given
 * and answers the view's roles, building each row's text from the transaction plus the label and
 * contact name it asks the attached TransactionLabels and AddressBook for on each read.
 * TransactionDelegate paints a row from those roles alone. setTransactions either appends the new
 * tail or resets the whole model, so a refresh that only extends the list keeps the view's place.
 * A label change signals only the rows it touches and then a layout change, because a labelled row
 * is taller; an address book change signals every row. The static formatters also feed the
 * accessible text and description roles.
 */
#include "gui/wallet/TransactionListModel.h"

#include "gui/widgets/Icons.h"
#include "platform/Numbers.h"
#include "services/AddressBook.h"
#include "services/TransactionLabels.h"
#include "wallet/TransactionCsv.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {
// Height in pixels of an unlabelled row; a labelled row adds kLabelLine below it, and both
// sizeHint and paint rely on that split.
constexpr int kRowHeight = 72;
constexpr int kLabelLine = 20;

// Compares every field a row shows or is labelled by. An entry with the same id but a different
// amount or time counts as different, so a rewritten entry forces a reset instead of an append.
bool sameTransaction(const Transaction &a, const Transaction &b)
{
    return a.transactionId() == b.transactionId() && a.isSent() == b.isSent() && a.sender() == b.sender() &&
           a.recipient() == b.recipient() && a.amount() == b.amount() && a.msSinceEpoch() == b.msSinceEpoch();
}
} // namespace

void TransactionListModel::setTransactions(QList<Transaction> transactions)
{
    // The chain only grows, so a refresh usually appends: inserting keeps the view's current row,
    // and a keyboard user stays where they were through the periodic reloads.
    const qsizetype kept = m_transactions.size();
    // The new list extends the old one when it is at least as long and its first `kept` entries
    // equal the old ones in order. The size check guarantees std::equal has that many entries to
    // read. Example: old 3, new 5 with the same first 3 gives an insert of rows 3..4; new 3
    // identical gives nothing; new 2 gives a reset.
    const bool extends = transactions.size() >= kept &&
                         std::equal(m_transactions.cbegin(), m_transactions.cend(), transactions.cbegin(), sameTransaction);
    // A difference anywhere in the kept prefix resets the whole model, so the view loses its
    // current row.
    if (!extends) {
        beginResetModel();
        m_transactions = std::move(transactions);
        endResetModel();
    } else if (transactions.size() > kept) {
        // Only the new tail is announced. The list is swapped between begin and end so each signal
        // sees a row count consistent with it. An equal-length identical list reaches neither
        // branch and emits nothing.
        beginInsertRows({}, int(kept), int(transactions.size() - 1));
        m_transactions = std::move(transactions);
        endInsertRows();
    }
}

void TransactionListModel::setLabels(TransactionLabels *labels)
{
    // Drops every connection from the previous labels object, so only one source drives
    // labelChanged. m_labels is a QPointer, so a destroyed source reads as null and is skipped.
    if (m_labels)
        disconnect(m_labels, nullptr, this, nullptr);
    m_labels = labels;
    if (labels)
        connect(labels, &TransactionLabels::labelChanged, this, &TransactionListModel::labelChanged);
}

QString TransactionListModel::label(const Transaction &transaction) const
{
    // Without a labels source every row reads as unlabelled.
    return m_labels ? m_labels->label(transaction) : QString();
}

void TransactionListModel::setContacts(AddressBook *contacts)
{
    if (m_contacts)
        disconnect(m_contacts, nullptr, this, nullptr);
    m_contacts = contacts;
    if (!contacts)
        return;
    // A contact's name is on one line with the kind: the rows keep their height.
    connect(contacts, &AddressBook::changed, this, [this] {
        // On an empty model index(0)..index(-1) would not be a valid range, so nothing is emitted.
        if (!m_transactions.isEmpty())
            emit dataChanged(index(0), index(int(m_transactions.size() - 1)),
                             {Qt::DisplayRole, ContactRole, Qt::AccessibleTextRole});
    });
}

QString TransactionListModel::contactName(const Transaction &transaction) const
{
    return m_contacts ? m_contacts->name(counterparty(transaction)) : QString();
}

QString TransactionListModel::kindText(const Transaction &transaction) const
{
    const QString name = contactName(transaction);
    // No book, or an address missing from it, gives the plain direction word.
    if (name.isEmpty())
        return transaction.isSent() ? tr("Sent") : tr("Received");
    return (transaction.isSent() ? tr("Sent to %1") : tr("Received from %1")).arg(name);
}

void TransactionListModel::labelChanged(const QString &account, const QString &transactionId)
{
    // A label is keyed by account and transaction id together. Every row matching both is
    // signalled, which can be more than one.
    bool shown = false;
    for (qsizetype row = 0; row < m_transactions.size(); ++row) {
        const Transaction &transaction = m_transactions.at(row);
        if (transaction.transactionId() == transactionId && TransactionLabels::account(transaction) == account) {
            shown = true;
            emit dataChanged(index(int(row)), index(int(row)), {LabelRole, Qt::AccessibleTextRole});
        }
    }
    // A row that gains or loses its label changes height, which only a new layout takes in.
    if (shown) {
        // Emitted only after a row was hit, and after its dataChanged, so the view asks sizeHint
        // again with the new label already readable.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

int TransactionListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(m_transactions.size());
}

QString TransactionListModel::formatDate(const QDateTime &timestamp)
{
    if (!timestamp.isValid())
        return tr("Unknown date");
    // A fixed US English locale keeps the month names and the format independent of the system
    // locale. It is static, so it is built once.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Shown in local time: 14:03 UTC reads as 15:03 under a UTC+01:00 offset.
    return english.toString(timestamp.toLocalTime(), QStringLiteral("MMM dd, yyyy HH:mm"));
}

QString TransactionListModel::formatAmount(const Transaction &transaction)
{
    return (transaction.isSent() ? QStringLiteral("- ") : QStringLiteral("+ ")) + fourDecimals(transaction.amount());
}

QString TransactionListModel::formatFullDate(const QDateTime &timestamp)
{
    if (!timestamp.isValid())
        return tr("Unknown date");
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = timestamp.toLocalTime();
    // The offset is in seconds. For -12600 the sign is '-', 12600/3600 = 3 gives "03" and
    // 12600%3600/60 = 30 gives "30", so the result is "UTC-03:30". A zero offset leaves plain
    // "UTC".
    const int offset = local.offsetFromUtc();
    QString zone = QStringLiteral("UTC");
    if (offset != 0)
        zone += QStringLiteral("%1%2:%3")
                    .arg(QChar(offset < 0 ? u'-' : u'+'))
                    .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                    .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    // The trailing space in the pattern separates the seconds from the zone text appended after
    // it.
    return english.toString(local, QStringLiteral("MMM dd, yyyy HH:mm:ss ")) + zone;
}

QString TransactionListModel::describe(const Transaction &transaction)
{
    // Uses the exact decimal rather than the four-place display, so the description carries the
    // full amount.
    if (!transaction.hasTime())
        return (transaction.isSent() ? tr("Sent %1 OVN to %2 at an unknown time, transaction ID %3")
                                     : tr("Received %1 OVN from %2 at an unknown time, transaction ID %3"))
            .arg(exactDecimal(transaction.amount()), counterparty(transaction), transaction.transactionId());
    return (transaction.isSent() ? tr("Sent %1 OVN to %2 on %3, transaction ID %4")
                                 : tr("Received %1 OVN from %2 on %3, transaction ID %4"))
        .arg(exactDecimal(transaction.amount()), counterparty(transaction), formatFullDate(transaction.timestamp()),
             transaction.transactionId());
}

QVariant TransactionListModel::data(const QModelIndex &index, int role) const
{
    // An index past the end, such as one kept from before a reset, yields an empty value.
    if (!index.isValid() || index.row() >= m_transactions.size())
        return {};
    const Transaction &transaction = m_transactions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return kindText(transaction);
    case IsSentRole:
        return transaction.isSent();
    case DateRole:
        return formatDate(transaction.timestamp());
    case AmountRole:
        return formatAmount(transaction);
    case LabelRole:
        return label(transaction);
    case ContactRole:
        return contactName(transaction);
    case Qt::AccessibleTextRole: {
        // The display role already carries the contact name when there is one. Example: "Received,
        // Jan 05, 2025 14:03, + 12.5000 OVN", with the label appended only when it is non-empty.
        const QString text = tr("%1, %2, %3 OVN")
                                 .arg(data(index, Qt::DisplayRole).toString(), formatDate(transaction.timestamp()),
                                      formatAmount(transaction));
        const QString named = label(transaction);
        return named.isEmpty() ? text : text + QStringLiteral(", ") + named;
    }
    case Qt::AccessibleDescriptionRole:
        return describe(transaction);
    default:
        return {};
    }
}

QSize TransactionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height depends only on whether the label is empty.
    const bool labelled = !index.data(TransactionListModel::LabelRole).toString().isEmpty();
    // No width of its own: the view gives each row its viewport's width. The option's width is
    // the one of the last layout, which after a window was made narrower would be too wide.
    Q_UNUSED(option);
    return {0, kRowHeight + (labelled ? kLabelLine : 0)};
}

void TransactionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool sent = index.data(TransactionListModel::IsSentRole).toBool();
    const QColor accent = Theme::color(sent ? Theme::Token::danger : Theme::Token::success);
    const QString label = index.data(TransactionListModel::LabelRole).toString();
    // The lines of an unlabelled row, in the same place whether a label follows or not.
    QRect top = option.rect;
    // `top` is the unlabelled row's band at the rect's top. `row` insets it 12 pixels at the sides
    // and 6 at top and bottom.
    top.setHeight(kRowHeight);
    const QRect row = top.adjusted(12, 6, -12, -6);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The badge.
    const QRect badge(row.left(), row.center().y() - 20, 40, 40);
    QColor tint = accent;
    // Alpha 50 of 255 makes a faint tint of the accent behind the arrow.
    tint.setAlpha(50);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawEllipse(badge);
    Icons::icon(sent ? Icons::Kind::arrowUp : Icons::Kind::arrowDown, accent, 20)
        .paint(painter, badge.adjusted(10, 10, -10, -10));

    // The kind and the date.
    QFont bold = option.font;
    bold.setPixelSize(16);
    bold.setBold(true);
    QFont small = option.font;
    small.setPixelSize(13);
    // The text column starts 56 pixels in: the 40-pixel badge plus a 16-pixel gap.
    const QRect text = row.adjusted(56, 0, 0, 0);
    painter->setPen(Theme::color(Theme::Token::text));
    painter->setFont(bold);
    // The kind text takes the upper half of the text column and the date the lower half.
    const QRect kind = text.adjusted(0, 4, 0, -text.height() / 2);
    QString kindText = index.data(Qt::DisplayRole).toString();
    // A contact's name may be long: it gives way to the amount beside it.
    if (!index.data(TransactionListModel::ContactRole).toString().isEmpty()) {
        const int amountWidth = QFontMetrics(bold).horizontalAdvance(index.data(TransactionListModel::AmountRole).toString());
        // Only a contact name is cut. The kind text gets the column width minus the amount's width
        // and a 16-pixel gap; std::max keeps the width from going negative when the amount is
        // wider.
        kindText = QFontMetrics(bold).elidedText(kindText, Qt::ElideRight, std::max(0, kind.width() - amountWidth - 16));
    }
    painter->drawText(kind, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kindText);
    painter->setFont(small);
    painter->setPen(Theme::color(Theme::Token::textFaint));
    painter->drawText(text.adjusted(0, text.height() / 2, 0, -4), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(TransactionListModel::DateRole).toString());

    // The signed amount and its unit.
    painter->setFont(bold);
    painter->setPen(accent);
    // The amount is right-aligned in the same upper half and is never elided.
    painter->drawText(row.adjusted(0, 4, 0, -row.height() / 2), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(TransactionListModel::AmountRole).toString());
    painter->setFont(small);
    painter->setPen(Theme::color(Theme::Token::textFaint));
    painter->drawText(row.adjusted(0, row.height() / 2, 0, -4), Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("OVN"));

    // The label: the person's own text, drawn as written (drawText never reads markup), on one
    // line under the kind and the date, elided to the row's width.
    if (!label.isEmpty()) {
        // The label line sits just under the first band, from the text column's left edge to the
        // row's right edge. It is kLabelLine tall, matching the height sizeHint added.
        const QRect line(text.left(), top.bottom() - 6, row.right() - text.left(), kLabelLine);
        painter->setFont(small);
        painter->setPen(Theme::color(Theme::Token::text, 215));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(small).elidedText(label, Qt::ElideRight, line.width()));
    }

    painter->setPen(Theme::color(Theme::Token::text, 20));
    // A separator along the row's bottom edge, starting under the text column rather than under
    // the badge.
    painter->drawLine(row.left() + 56, option.rect.bottom(), row.right(), option.rect.bottom());

    // Rows are never selected; the current one is outlined while the list has the focus.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(Theme::color(Theme::Token::text, 200), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 8, 8);
    }
    // Undoes the pen, brush, font and render hint set above, so the next row starts from the
    // view's painter state.
    painter->restore();
}
