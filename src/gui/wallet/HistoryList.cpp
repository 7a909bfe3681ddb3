/*
 * Builds the wallet home's transaction list with its delegate already set but no model, so the
 * caller must give it one; rows may differ in height, scroll by pixel, never scroll sideways, and
 * cannot be selected.
 */
#include "gui/wallet/HistoryList.h"

#include "gui/wallet/TransactionListModel.h"

#include <QCoreApplication>
#include <QListView>

QListView *makeHistoryList(QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(QStringLiteral("transactionList"));
    list->setAccessibleName(QCoreApplication::translate("WalletScreen", "Recent Transactions"));
    // The delegate is parented to the list, so it is deleted with the view.
    list->setItemDelegate(new TransactionDelegate(list));
    // Labelled rows are taller.
    list->setUniformItemSizes(false);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows elide to the width they get; nothing scrolls sideways.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->viewport()->setCursor(Qt::PointingHandCursor);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list->viewport()->setAutoFillBackground(false);
    return list;
}
