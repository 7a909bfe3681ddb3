#pragma once

#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QLabel;
struct ChainConfirmation;
struct NodeDisagreement;
struct ChainProgress;
class NodeList;
struct ScreenContext;
class WalletService;

// How far a chain read that has run a second or more is: the bytes of the total (of an unknown
// total, and the blocks), the rate and the time left once known. Empty for no read or a short one,
// so quick refreshes never flicker.
QString chainProgressText(const ChainProgress &progress);
// What the chosen nodes could not vouch for; empty when they confirm the whole chain.
QString chainConfirmationText(const ChainConfirmation &confirmation);
// "Nodes disagree: …"; empty while they agree.
QString nodeDisagreementText(const NodeDisagreement &disagreement);
// "Proxy not reachable: HOST:PORT" when a stored node's last request failed for want of the
// chosen proxy (nothing then goes around it); else empty.
QString unreachableProxyText(const NodeList &nodes);

// The line under the balance: how many nodes are stored, which node gave the last chain, how long
// ago and its block count, how far the chosen nodes confirm it, how many own transactions have a
// time no date can show, and whether the nodes disagree; while a long chain read runs, how far it
// is. Amber (the property "warning") while the nodes disagree or the balance is unconfirmed.
// Pressing it opens NodeStatusScreen. Reads only what the refresh passes and chain reads recorded.
// The text wraps (anywhere, if a word is wider than the line): the nodes' URLs and a
// disagreement make it longer than any narrow window.
class NodeStatusLine : public QPushButton {
    Q_OBJECT
public:
    NodeStatusLine(ScreenContext &context, WalletService &service, QWidget *parent = nullptr);
    // `nodes`: whose record is shown instead of the service's own (a test's list); the read's
    // progress still comes from `service`.
    NodeStatusLine(ScreenContext &context, WalletService &service, const NodeList &nodes, QWidget *parent = nullptr);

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
    const NodeList &m_nodes;
    QTimer m_clock; // "12 s ago" ages without any new read
};

// Every stored node with its last outcome and the tip it last told; what the nodes disagree on and
// what they could not confirm.
class NodeStatusScreen : public QWidget {
    Q_OBJECT
public:
    NodeStatusScreen(ScreenContext &context, WalletService &service, QWidget *parent = nullptr);
    NodeStatusScreen(ScreenContext &context, const NodeList &nodes, QWidget *parent = nullptr);

private:
    void refresh();

    const NodeList &m_nodes;
    QLabel *m_disagreement = nullptr;
    QLabel *m_confirmation = nullptr;
    QWidget *m_rows = nullptr;
};
