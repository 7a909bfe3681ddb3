#pragma once

#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QLabel;
struct NodeOutcome;
struct ScreenContext;
class WalletService;

// A node's last outcome in words, and the colour it is shown in; shared by every list of nodes.
QString nodeOutcomeText(const NodeOutcome &outcome);
QString nodeOutcomeColour(const NodeOutcome &outcome);

// The line under the balance: how many nodes are stored, which node gave the last chain, how long
// ago and its block count, and whether the nodes disagree; while a long chain read runs, how far
// it is. Pressing it opens NodeStatusScreen. Reads only what the refresh passes and chain reads
// recorded.
// The text wraps (anywhere, if a word is wider than the line): the nodes' URLs and a
// disagreement make it longer than any narrow window.
class NodeStatusLine : public QPushButton {
    Q_OBJECT
public:
    NodeStatusLine(ScreenContext &context, WalletService &service, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QFont textFont() const;

    ScreenContext &m_context;
    WalletService &m_service;
    QTimer m_clock; // "12 s ago" ages without any new read
};

// Every stored node with its last outcome and the tip it last told; what the nodes disagree on.
class NodeStatusScreen : public QWidget {
    Q_OBJECT
public:
    NodeStatusScreen(ScreenContext &context, WalletService &service, QWidget *parent = nullptr);

private:
    void refresh();

    WalletService &m_service;
    QLabel *m_disagreement = nullptr;
    QWidget *m_rows = nullptr;
};
