#pragma once

#include "services/NodeList.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class WalletService;

// The settings' Nodes section: the stored nodes in the order they are asked, each with its last
// outcome and buttons to remove it or move it; below, a field to add one and a way back to the
// defaults. Follows the list as it changes, by the user's hand or by a refresh pass.
class NodeListSection : public QWidget {
    Q_OBJECT
public:
    explicit NodeListSection(WalletService &service, QWidget *parent = nullptr);

private:
    class Row;
    enum class Control { up, down, remove };

    void refresh();
    void add();
    void edited(NodeList::Edit edit);
    void appendRow();
    void moveRow(const Row *row, int offset);
    void removeRow(const Row *row);
    void focusRow(qsizetype index, Control preferred);
    qsizetype indexOf(const Row *row) const;

    WalletService &m_service;
    QVBoxLayout *m_rowsLayout = nullptr;
    // Row widgets are kept and refilled as the list changes, so the focus stays where it was
    // and the tab order holds; only rows past the end are made or dropped.
    std::vector<Row *> m_rows;
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
};
