#pragma once

class QListView;
class QWidget;

// The wallet home's list of transactions, drawn by TransactionDelegate, without its model.
QListView *makeHistoryList(QWidget *parent = nullptr);
