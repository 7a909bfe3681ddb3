/*
 * Turns the node list's record and the service's chain-read progress into text for two places: a
 * flat button under the balance and the screen it opens. Free functions build each sentence, each
 * returning an empty string when there is nothing to say. The button's refresh joins the non-empty
 * ones with a middle dot, or replaces them all with the read's progress. It refreshes on each
 * NodeList change, each progress change and every five seconds, and paints its own wrapped text,
 * sharing one layout routine with its size hints. The screen rebuilds its node rows from scratch
 * on each change.
 */
#include "gui/wallet/NodeStatus.h"

#include "gui/widgets/NodeOutcomeText.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "services/WalletService.h"

#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

QString ago(const QDateTime &at)
{
    // A time in the future gives a negative age, clamped to zero. Examples: 59 s gives "59 s ago",
    // 60 gives "1 min ago", 7200 gives "2 h ago"; counts are truncated, not rounded.
    const qint64 seconds = std::max<qint64>(0, at.secsTo(QDateTime::currentDateTimeUtc()));
    if (seconds < 5)
        return NodeStatusLine::tr("just now");
    if (seconds < 60)
        return NodeStatusLine::tr("%n s ago", nullptr, int(seconds));
    if (seconds < 3600)
        return NodeStatusLine::tr("%n min ago", nullptr, int(seconds / 60));
    return NodeStatusLine::tr("%n h ago", nullptr, int(seconds / 3600));
}

QString size(qint64 bytes)
{
    // Decimal units, truncated below a megabyte: 999 999 bytes show as "999 kB", 1 500 000 as "1.5
    // MB", and under 1000 bytes as "0 kB".
    if (bytes < 1'000'000)
        return NodeStatusLine::tr("%1 kB").arg(bytes / 1000);
    return NodeStatusLine::tr("%1 MB").arg(QString::number(double(bytes) / 1e6, 'f', 1));
}

// "about 3 min left"; rounded, never "0".
QString timeLeft(double seconds)
{
    // The thresholds sit where rounding would change the unit: 59.4 s rounds to "59 s", while 59.5
    // would round to 60 and shows as "1 min"; likewise 3569 s is 59 min and 3570 becomes "1 h".
    // max(1, …) turns 0.3 s into "1 s".
    if (seconds < 59.5)
        return NodeStatusLine::tr("about %n s left", nullptr, std::max(1, int(std::lround(seconds))));
    if (seconds < 3570)
        return NodeStatusLine::tr("about %n min left", nullptr, std::max(1, int(std::lround(seconds / 60))));
    // Adding 0.5 before the int cast rounds to the nearest hour, and the cap at 1e6 keeps a huge
    // or infinite estimate, from a tiny rate, inside int.
    return NodeStatusLine::tr("about %n h left", nullptr, int(std::min(seconds / 3600 + 0.5, 1e6)));
}

int shownCount(quint64 count)
{
    return int(std::min<quint64>(count, std::numeric_limits<int>::max()));
}

// Space above the status line's text, from the card's balance.
constexpr int kLineTop = 8;

// Lays `text` out in lines at most `width` wide; the height they take.
int wrapText(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Widths below 1, as from a widget not yet given a width, are raised to 1.
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Rounded up so that a fractional last line is not cut off by an integer height.
    return int(std::ceil(y));
}

QStringList storedNodes(const NodeList &nodes)
{
    // No stored list counts as no nodes, so callers never handle an empty optional.
    return nodes.stored().value_or(QStringList());
}

const QString kSeparator = QStringLiteral(" · ");

} // namespace

QString chainProgressText(const ChainProgress &progress)
{
    // An empty URL (no read) or under a second of elapsed time gives empty text, and refresh then
    // keeps its usual line.
    if (progress.url.isEmpty() || progress.elapsedMs < 1000)
        return {};
    QStringList parts;
    // Example with a known total: 2 500 000 of 10 000 000 bytes at 500 000 bytes/s gives "2.5 MB
    // of 10.0 MB, 500 kB/s, about 15 s left".
    if (progress.total > 0) {
        parts << NodeStatusLine::tr("%1 of %2").arg(size(progress.bytes), size(progress.total));
    } else {
        parts << size(progress.bytes)
              << (progress.blocks == 1 ? NodeStatusLine::tr("1 block")
                                       : NodeStatusLine::tr("%n blocks", nullptr, shownCount(progress.blocks)));
    }
    // A rate of zero, NaN or infinity adds nothing; a time left also needs a total still above the
    // bytes read.
    if (progress.bytesPerSecond > 0 && std::isfinite(progress.bytesPerSecond)) {
        parts << NodeStatusLine::tr("%1/s").arg(size(qint64(progress.bytesPerSecond)));
        if (progress.total > progress.bytes)
            parts << timeLeft(double(progress.total - progress.bytes) / progress.bytesPerSecond);
    }
    return NodeStatusLine::tr("Reading the chain from %1: %2").arg(progress.url, parts.join(QStringLiteral(", ")));
}

QString unreachableProxyText(const NodeList &nodes)
{
    static const QString kMark = QStringLiteral("Proxy not reachable: ");
    for (const QString &url : storedNodes(nodes)) {
        const NodeOutcome outcome = nodes.outcome(url);
        // Only failed outcomes count, and the first stored node matching wins. The host is the
        // text after the mark up to the next space: an error ending "Proxy not reachable:
        // HOST:PORT (timed out)" yields HOST:PORT.
        if (const qsizetype at = outcome.error.indexOf(kMark); outcome.kind == NodeOutcome::Kind::failed && at >= 0)
            return NodeStatusLine::tr("Proxy not reachable: %1")
                .arg(outcome.error.mid(at + kMark.size()).section(QLatin1Char(' '), 0, 0));
    }
    return {};
}

QString chainConfirmationText(const ChainConfirmation &confirmation)
{
    switch (confirmation.kind) {
    case ChainConfirmation::Kind::partly:
        // A partial confirmation with no pending blocks says nothing, just as a confirmed chain
        // does.
        if (confirmation.pendingBlocks == 0)
            break;
        return (confirmation.pendingBlocks == 1
                    ? NodeStatusLine::tr("1 newer block from %1 waits for another node to confirm it")
                    : NodeStatusLine::tr("%n newer blocks from %1 wait for another node to confirm them", nullptr,
                                         shownCount(confirmation.pendingBlocks)))
            .arg(confirmation.node);
    case ChainConfirmation::Kind::unconfirmed:
        return NodeStatusLine::tr("Balance unconfirmed: only %1 gave this chain").arg(confirmation.node);
    case ChainConfirmation::Kind::confirmed:
        break;
    }
    return {};
}

QString nodeDisagreementText(const NodeDisagreement &disagreement)
{
    using Kind = NodeDisagreement::Kind;
    // A node may claim any length, far beyond an int: the last digits, which plural rules look
    // at, pick the form.
    const quint64 blocks = disagreement.blocks;
    // Example: 5 000 000 000 blocks gives 5 000 000 000 mod 10^9 = 0, plus 10^9, so n is 1 000 000
    // 000. That keeps the last nine digits and stays at most 1 999 999 999, below INT_MAX. The
    // text still shows the full count.
    const int n = blocks <= quint64(std::numeric_limits<int>::max()) ? int(blocks)
                                                                     : int(blocks % 1'000'000'000 + 1'000'000'000);
    const QString count = QString::number(blocks);
    switch (disagreement.kind) {
    case Kind::none: return {};
    case Kind::silent: return NodeStatusLine::tr("Nodes disagree: %1 did not answer.").arg(disagreement.node);
    case Kind::sameLength:
        return NodeStatusLine::tr("Nodes disagree: %1 has another chain of the same length.").arg(disagreement.node);
    case Kind::behind: return NodeStatusLine::tr("Nodes disagree: %1 is %2 blocks behind.", nullptr, n).arg(disagreement.node, count);
    case Kind::behindOnAnotherChain:
        return NodeStatusLine::tr("Nodes disagree: %1 is %2 blocks behind on another chain.", nullptr, n)
            .arg(disagreement.node, count);
    case Kind::aheadButSilent:
        return NodeStatusLine::tr("Nodes disagree: %1 says it is %2 blocks ahead but did not answer.", nullptr, n)
            .arg(disagreement.node, count);
    // This kind breaks out of the switch, so its sentence is the one after it, which also covers
    // any value outside the enumerators.
    case Kind::aheadOnAnotherChain: break;
    }
    return NodeStatusLine::tr("Nodes disagree: %1 is %2 blocks ahead on another chain.", nullptr, n)
        .arg(disagreement.node, count);
}

NodeStatusLine::NodeStatusLine(ScreenContext &context, WalletService &service, QWidget *parent)
    : NodeStatusLine(context, service, service.nodes(), parent)
{
}

NodeStatusLine::NodeStatusLine(ScreenContext &context, WalletService &service, const NodeList &nodes, QWidget *parent)
    : QPushButton(parent), m_context(context), m_service(service), m_nodes(nodes)
{
    setObjectName(QStringLiteral("nodeStatusButton"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width in the size policy makes layouts ask heightForWidth, which the wrapped text
    // needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_Hover); // repaints on entering and leaving: the underline
    // The colours and the underline are painted in paintEvent, which wraps the text.
    connect(this, &QPushButton::clicked, this,
            [this] { m_context.navigator.push(new NodeStatusScreen(m_context, m_nodes)); });
    connect(&m_nodes, &NodeList::changed, this, &NodeStatusLine::refresh);
    connect(&m_service, &WalletService::chainProgressChanged, this, &NodeStatusLine::refresh);
    connect(&m_clock, &QTimer::timeout, this, &NodeStatusLine::refresh);
    // The text is rebuilt every five seconds, so the shown age moves on in steps of about five
    // seconds.
    m_clock.start(std::chrono::seconds(5));
    refresh();
}

void NodeStatusLine::refresh()
{
    const qsizetype count = storedNodes(m_nodes).size();
    QString text = count == 1 ? tr("1 node") : tr("%n nodes", nullptr, int(count));
    const std::optional<ChainSource> chain = m_nodes.lastChain();
    // Example: two nodes and a 1-block chain read 30 s ago give "2 nodes · last chain from URL, 30
    // s ago, 1 block".
    if (chain)
        text += tr(" · last chain from %1, %2, %3")
                    .arg(chain->url, ago(chain->at),
                         chain->blocks == 1 ? tr("1 block") : tr("%n blocks", nullptr, shownCount(chain->blocks)));
    else
        text += tr(" · no chain read yet");
    const ChainConfirmation confirmation = m_nodes.confirmation();
    if (const QString vouched = chainConfirmationText(confirmation); !vouched.isEmpty())
        text += kSeparator + vouched;
    if (chain && chain->unknownTimes > 0)
        text += kSeparator + (chain->unknownTimes == 1 ? tr("1 transaction has an invalid time")
                                                       : tr("%n transactions have an invalid time", nullptr,
                                                            shownCount(chain->unknownTimes)));
    const QString disagreement = nodeDisagreementText(m_nodes.disagreement());
    if (!disagreement.isEmpty())
        text += kSeparator + disagreement;
    const QString proxy = unreachableProxyText(m_nodes);
    if (!proxy.isEmpty())
        text += kSeparator + proxy;
    // Amber for a disagreement, an unreachable proxy or an unconfirmed balance; a partial
    // confirmation alone leaves it faint.
    bool warning = !disagreement.isEmpty() || !proxy.isEmpty() || confirmation.kind == ChainConfirmation::Kind::unconfirmed;
    // A long read shows how far it is instead; what it will find replaces the rest anyway.
    if (const QString reading = chainProgressText(m_service.chainProgress()); !reading.isEmpty()) {
        text = reading;
        warning = false;
    }
    setProperty("warning", warning);
    setText(text);
    // The new text may need another height for the same width, hence updateGeometry; update
    // repaints, since paintEvent, not QPushButton, draws the text.
    updateGeometry();
    update();
    setAccessibleName(text);
    setAccessibleDescription(tr("Shows every stored node and how it last answered"));
}

QFont NodeStatusLine::textFont() const
{
    // The underline is part of the font, so the layout that measures the text uses the same font
    // that paints it.
    QFont shown = font();
    shown.setUnderline(underMouse() || hasFocus());
    return shown;
}

int NodeStatusLine::heightForWidth(int width) const
{
    QTextLayout layout(text(), textFont());
    return kLineTop + wrapText(layout, width);
}

QSize NodeStatusLine::sizeHint() const
{
    // Prefers one line up to 480 px; longer text wraps at 480 and the height grows.
    const int width = std::min(fontMetrics().horizontalAdvance(text()), 480);
    return {width, heightForWidth(width)};
}

QSize NodeStatusLine::minimumSizeHint() const
{
    // Twelve average characters is the narrowest the line asks for; the height there may run to
    // many lines.
    const int width = fontMetrics().averageCharWidth() * 12;
    return {width, heightForWidth(width)};
}

void NodeStatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool pointed = underMouse() || hasFocus();
    QColor colour = Theme::color(pointed ? Theme::Token::text : Theme::Token::textFaint);
    if (property("warning").toBool())
        colour = Theme::color(Theme::Token::warning);
    painter.setPen(colour);
    QTextLayout layout(text(), textFont());
    // Wrapped at the widget's own width and drawn below kLineTop, matching what heightForWidth
    // reports for that width.
    wrapText(layout, width());
    layout.draw(&painter, QPointF(0, kLineTop));
}

NodeStatusScreen::NodeStatusScreen(ScreenContext &context, WalletService &service, QWidget *parent)
    : NodeStatusScreen(context, service.nodes(), parent)
{
}

NodeStatusScreen::NodeStatusScreen(ScreenContext &context, const NodeList &nodes, QWidget *parent)
    : QWidget(parent), m_nodes(nodes)
{
    setObjectName(QStringLiteral("nodeStatusScreen"));
    // The back action captures context by reference, so the ScreenContext must outlive this
    // screen.
    ScreenScaffold scaffold(this, {.title = tr("Nodes"), .back = [&context] { context.navigator.pop(); },
                                   .maxWidth = 720});
    auto *intro = Theme::label("nodesIntro", tr("The nodes this wallet knows, in the order they are asked, and how "
                                               "each last answered."), Theme::Text::body);
    intro->setWordWrap(true);
    scaffold.column()->addWidget(intro);
    m_disagreement = Theme::label("nodesDisagreement", QString(), Theme::Text::body);
    m_disagreement->setWordWrap(true);
    Theme::tone(m_disagreement, "warning");
    m_confirmation = Theme::label("nodesConfirmation", QString(), Theme::Text::body);
    m_confirmation->setWordWrap(true);
    scaffold.column()->addSpacing(8);
    scaffold.column()->addWidget(m_disagreement);
    scaffold.column()->addWidget(m_confirmation);
    scaffold.column()->addSpacing(8);
    // m_rows holds only the node rows, so refresh can empty its layout without touching the labels
    // above.
    m_rows = new QWidget;
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    m_rows->layout()->setSpacing(8);
    scaffold.column()->addWidget(m_rows);
    scaffold.column()->addStretch();
    connect(&m_nodes, &NodeList::changed, this, &NodeStatusScreen::refresh);
    refresh();
}

void NodeStatusScreen::refresh()
{
    const QString disagreement = nodeDisagreementText(m_nodes.disagreement());
    m_disagreement->setText(disagreement);
    m_disagreement->setVisible(!disagreement.isEmpty());
    const ChainConfirmation confirmation = m_nodes.confirmation();
    const QString vouched = chainConfirmationText(confirmation);
    const bool unconfirmed = confirmation.kind == ChainConfirmation::Kind::unconfirmed;
    m_confirmation->setText(vouched);
    m_confirmation->setVisible(!vouched.isEmpty());
    m_confirmation->setProperty("warning", unconfirmed);
    // Amber when unconfirmed, faint for a partial confirmation.
    Theme::tone(m_confirmation, unconfirmed ? "warning" : "faint");
    // Every row is deleted and built again on each change; takeAt(0) returns null once the layout
    // is empty.
    while (QLayoutItem *item = m_rows->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &url : storedNodes(m_nodes)) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("nodeRow"));
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        auto *address = Theme::label("nodeUrl", url, Theme::Text::body, row);
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        address->setWordWrap(true);
        const NodeOutcome outcome = m_nodes.outcome(url);
        auto *state = Theme::label("nodeOutcome", nodeOutcomeText(outcome), Theme::Text::small, row);
        state->setWordWrap(true);
        Theme::tone(state, nodeOutcomeTone(outcome));
        layout->addWidget(address);
        layout->addWidget(state);
        QString said = state->text();
        // Where this node's chain ends, as it last said: nodes at other tips stand out.
        if (const std::optional<ChainTip> tip = m_nodes.tip(url)) {
            // Only the first 12 characters of the tip's hash are shown, followed by an ellipsis.
            const QString text = tr("at block %1 (%2…)").arg(QString::number(tip->length), QString::fromLatin1(tip->hash.left(12)));
            auto *where = Theme::label("nodeTip", text, Theme::Text::small, row);
            Theme::tone(where, "faint");
            layout->addWidget(where);
            said += QStringLiteral(", ") + text;
        }
        // The row's accessible name holds the URL, the outcome and any tip in one string, so a
        // screen reader announcing the row hears all three.
        row->setAccessibleName(url + QStringLiteral(": ") + said);
        m_rows->layout()->addWidget(row);
    }
}
