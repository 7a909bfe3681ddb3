#include "gui/wallet/NodeStatus.h"

#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/app/Theme.h"
#include "gui/widgets/ScreenScaffold.h"
#include "services/WalletService.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString ago(const QDateTime &at)
{
    const qint64 seconds = std::max<qint64>(0, at.secsTo(QDateTime::currentDateTimeUtc()));
    if (seconds < 5)
        return NodeStatusLine::tr("just now");
    if (seconds < 60)
        return NodeStatusLine::tr("%1 s ago").arg(seconds);
    if (seconds < 3600)
        return NodeStatusLine::tr("%1 min ago").arg(seconds / 60);
    return NodeStatusLine::tr("%1 h ago").arg(seconds / 3600);
}

QString outcomeText(const NodeOutcome &outcome)
{
    switch (outcome.kind) {
    case NodeOutcome::Kind::answered:
        return NodeStatusScreen::tr("answered in %1 ms").arg(outcome.milliseconds);
    case NodeOutcome::Kind::refused:
        return NodeStatusScreen::tr("refused with status %1").arg(outcome.status);
    case NodeOutcome::Kind::failed:
        return NodeStatusScreen::tr("failed: %1").arg(outcome.error);
    case NodeOutcome::Kind::notAsked:
        break;
    }
    return NodeStatusScreen::tr("not yet asked");
}

QStringList storedNodes(const WalletService &service)
{
    return service.getServers().value_or(QStringList());
}

} // namespace

NodeStatusLine::NodeStatusLine(ScreenContext &context, WalletService &service, QWidget *parent)
    : QPushButton(parent), m_context(context), m_service(service)
{
    setObjectName(QStringLiteral("nodeStatusButton"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPushButton { color: rgba(255, 255, 255, 150); font-size: 12px; text-align: left;"
                                 " border: none; padding: 8px 0 0 0; background: transparent; }"
                                 "QPushButton:hover { color: white; text-decoration: underline; }"
                                 "QPushButton:focus { color: white; text-decoration: underline; }"));
    connect(this, &QPushButton::clicked, this,
            [this] { m_context.navigator.push(new NodeStatusScreen(m_context, m_service)); });
    connect(&m_service, &WalletService::nodeStatusChanged, this, &NodeStatusLine::refresh);
    connect(&m_clock, &QTimer::timeout, this, &NodeStatusLine::refresh);
    m_clock.start(std::chrono::seconds(5));
    refresh();
}

void NodeStatusLine::refresh()
{
    const qsizetype count = storedNodes(m_service).size();
    QString text = count == 1 ? tr("1 node") : tr("%1 nodes").arg(count);
    if (const std::optional<ChainSource> chain = m_service.lastChain())
        text += tr(" · last chain from %1, %2, %3")
                    .arg(chain->url, ago(chain->at),
                         chain->blocks == 1 ? tr("1 block") : tr("%1 blocks").arg(chain->blocks));
    else
        text += tr(" · no chain read yet");
    setText(text);
    setAccessibleName(text);
    setAccessibleDescription(tr("Shows every stored node and how it last answered"));
}

NodeStatusScreen::NodeStatusScreen(ScreenContext &context, WalletService &service, QWidget *parent)
    : QWidget(parent), m_service(service)
{
    setObjectName(QStringLiteral("nodeStatusScreen"));
    ScreenScaffold scaffold(this, {.title = tr("Nodes"), .back = [&context] { context.navigator.pop(); },
                                   .maxWidth = 720});
    auto *intro = Theme::label("nodesIntro", tr("The nodes this wallet knows, in the order they are asked, and how "
                                               "each last answered."), Theme::Text::body);
    intro->setWordWrap(true);
    scaffold.column()->addWidget(intro);
    scaffold.column()->addSpacing(16);
    m_rows = new QWidget;
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    m_rows->layout()->setSpacing(8);
    scaffold.column()->addWidget(m_rows);
    scaffold.column()->addStretch();
    connect(&m_service, &WalletService::nodeStatusChanged, this, &NodeStatusScreen::refresh);
    refresh();
}

void NodeStatusScreen::refresh()
{
    while (QLayoutItem *item = m_rows->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &url : storedNodes(m_service)) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("nodeRow"));
        row->setStyleSheet(QStringLiteral("#nodeRow { background: #1A1A1A; border-radius: 12px; }"));
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        auto *address = Theme::label("nodeUrl", url, Theme::Text::body, row);
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        address->setWordWrap(true);
        const NodeOutcome outcome = m_service.nodeOutcome(url);
        auto *state = Theme::label("nodeOutcome", outcomeText(outcome), Theme::Text::small, row);
        state->setWordWrap(true);
        const char *colour = outcome.kind == NodeOutcome::Kind::answered ? "#66BB6A"
                             : outcome.kind == NodeOutcome::Kind::notAsked ? "rgba(255, 255, 255, 150)"
                                                                           : "#EF5350";
        state->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
        layout->addWidget(address);
        layout->addWidget(state);
        row->setAccessibleName(url + QStringLiteral(": ") + state->text());
        m_rows->layout()->addWidget(row);
    }
}
