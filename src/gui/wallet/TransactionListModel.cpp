#include "gui/wallet/TransactionListModel.h"

#include "gui/widgets/Icons.h"
#include "platform/Numbers.h"

#include <QLocale>
#include <QPainter>

namespace {
const QColor kSentColor(0xEF, 0x53, 0x50);
const QColor kReceivedColor(0x66, 0xBB, 0x6A);
} // namespace

void TransactionListModel::setTransactions(QList<Transaction> transactions)
{
    beginResetModel();
    m_transactions = std::move(transactions);
    endResetModel();
}

int TransactionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_transactions.size());
}

QString TransactionListModel::formatDate(const QDateTime &timestamp)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(timestamp.toLocalTime(), QStringLiteral("MMM dd, yyyy HH:mm"));
}

QString TransactionListModel::formatAmount(const Transaction &transaction)
{
    return (transaction.isSent() ? QStringLiteral("- ") : QStringLiteral("+ ")) + fourDecimals(transaction.amount());
}

QVariant TransactionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_transactions.size())
        return {};
    const Transaction &transaction = m_transactions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return transaction.isSent() ? tr("Sent") : tr("Received");
    case IsSentRole:
        return transaction.isSent();
    case DateRole:
        return formatDate(transaction.timestamp());
    case AmountRole:
        return formatAmount(transaction);
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, %2, %3 OVN")
            .arg(data(index, Qt::DisplayRole).toString(), formatDate(transaction.timestamp()),
                 formatAmount(transaction));
    default:
        return {};
    }
}

QSize TransactionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), 72};
}

void TransactionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool sent = index.data(TransactionListModel::IsSentRole).toBool();
    const QColor accent = sent ? kSentColor : kReceivedColor;
    const QRect row = option.rect.adjusted(12, 6, -12, -6);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The badge.
    const QRect badge(row.left(), row.center().y() - 20, 40, 40);
    QColor tint = accent;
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
    const QRect text = row.adjusted(56, 0, 0, 0);
    painter->setPen(Qt::white);
    painter->setFont(bold);
    painter->drawText(text.adjusted(0, 4, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->setFont(small);
    painter->setPen(QColor(255, 255, 255, 150));
    painter->drawText(text.adjusted(0, text.height() / 2, 0, -4), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(TransactionListModel::DateRole).toString());

    // The signed amount and its unit.
    painter->setFont(bold);
    painter->setPen(accent);
    painter->drawText(row.adjusted(0, 4, 0, -row.height() / 2), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(TransactionListModel::AmountRole).toString());
    painter->setFont(small);
    painter->setPen(QColor(255, 255, 255, 150));
    painter->drawText(row.adjusted(0, row.height() / 2, 0, -4), Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("OVN"));

    painter->setPen(QColor(255, 255, 255, 20));
    painter->drawLine(row.left() + 56, option.rect.bottom(), row.right(), option.rect.bottom());
    painter->restore();
}
