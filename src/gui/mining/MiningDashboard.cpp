/*
 * Builds the mining console as two columns, a fixed sidebar (wallet balance, status pills, quick
 * actions) and a stretching main area (compact balance, server URL and buttons, terminal), and
 * redraws them from ProcessCubit and WalletCubit whenever either signals changed. The button
 * handlers decide from m_drawn, the process state last drawn, and start the holder's coroutines
 * with startDetached, so the screen never waits on them: their outcome comes back only as a new
 * state to draw. The window width picks one of three layouts, applied after construction and on
 * every resize; in the medium layout the menu button toggles the sidebar. The first paint of the
 * title schedules one cloudflared check per dashboard.
 */
#include "gui/mining/MiningDashboard.h"

#include "gui/mining/MiningStyle.h"
#include "gui/mining/TerminalPanel.h"
#include "gui/widgets/AppBar.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Spinner.h"
#include "gui/widgets/StatusPill.h"
#include "gui/widgets/Theme.h"
#include "mining/ProcessCubit.h"
#include "platform/Async.h"
#include "wallet/WalletCubit.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using namespace std::chrono_literals;
using MiningStyle::Glyph;

namespace {
// Pixels; the sidebar never grows or shrinks, so the main area takes every width change.
constexpr int kSidebarWidth = 300;

// The dynamic property "running" records what the button last showed. It is unset on the first
// call, so that call always styles the button; a later call with the same state returns at once.
// For example, two process updates that both have isMining false restyle the mining button only
// the first time.
void setRunning(QPushButton *button, bool running, const QString &start, const QString &stop)
{
    if (button->property("running").isValid() && button->property("running").toBool() == running)
        return;
    button->setProperty("running", running);
    if (running)
        Theme::setAction(button, stop, Theme::Token::signalStop, MiningStyle::icon(Glyph::stop, Theme::Token::onAccent, 18));
    else
        Theme::setAction(button, start, Theme::Token::signalGo, MiningStyle::icon(Glyph::play, Theme::Token::onAccent, 18));
}

// The dashboard's columns scroll only up and down, and the tab order goes through their
// controls, not the scroll frame.
QScrollArea *columnScroll(QWidget *column, const char *objectName)
{
    QScrollArea *scroll = scrollingPage(column, objectName);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}
} // namespace

// The cubits are held by reference, so the registry's holders must outlive this screen.
MiningDashboard::MiningDashboard(ScreenContext &context, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_process(context.registry.get<ProcessCubit>()),
      m_wallet(context.registry.get<WalletCubit>())
{
    setObjectName(QStringLiteral("miningDashboard"));
    // Child widgets inherit this font unless they set their own.
    setFont(MiningStyle::headingFont());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Built in visual order, so the tab order follows it.
    layout->addWidget(buildSidebar());
    // Stretch 1 gives the main area all the width left over by the fixed sidebar.
    layout->addWidget(buildMainArea(), 1);

    // Both builders run first: the show methods and applyLayout write to widget pointers that are
    // null until then.
    connect(&m_process, &CubitBase::changed, this, &MiningDashboard::showProcessState);
    connect(&m_wallet, &CubitBase::changed, this, &MiningDashboard::showWalletState);
    // Drawn once now, so balances, pills and buttons are filled before either holder next changes.
    showProcessState();
    showWalletState();
    applyLayout();

    // The installation check runs once the first frame is on screen, every time the screen opens.
    m_title->installEventFilter(this);
}

MiningDashboard::~MiningDashboard() = default;

// The bounds are exclusive: 1200 gives medium and 1201 wide; 600 gives narrow and 601 medium.
MiningDashboard::Layout MiningDashboard::layoutFor(int width)
{
    if (width > 1200)
        return Layout::wide;
    if (width > 600)
        return Layout::medium;
    return Layout::narrow;
}

// Each dashboard installs the filter once, and the flag and the removal make the first title paint
// the only one that schedules a check. The zero timer runs the check after the paint is done, with
// this as context, so it is dropped if the dashboard is deleted first.
bool MiningDashboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && event->type() == QEvent::Paint && !m_checkScheduled) {
        m_checkScheduled = true;
        m_title->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { startDetached(m_process.checkCloudflared()); });
    }
    // The filter never consumes an event; the title paints as usual.
    return QWidget::eventFilter(watched, event);
}

void MiningDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void MiningDashboard::applyLayout()
{
    const Layout layout = layoutFor(width());
    // Wide always shows the sidebar, narrow never does, and medium shows it only after the menu
    // button turned it on. The flag survives width changes: turned on in medium, hidden in narrow,
    // it shows again back in medium.
    m_sidebar->setVisible(layout == Layout::wide || (layout == Layout::medium && m_isSidebarVisible));
    // Wherever the sidebar can be hidden, the menu button and the compact balance card stand in
    // for it.
    m_menuButton->setVisible(layout != Layout::wide);
    m_compactCard->setVisible(layout != Layout::wide);
    // Side by side the two buttons' texts need more than a narrow window has.
    m_configButtons->setDirection(layout == Layout::narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// --- sidebar ---

QWidget *MiningDashboard::buildSidebar()
{
    m_sidebar = new QFrame(this);
    m_sidebar->setObjectName(QStringLiteral("miningSidebar"));
    m_sidebar->setFixedWidth(kSidebarWidth);
    auto *layout = new QVBoxLayout(m_sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 16, 16, 8);
    auto *back = Theme::roundedIconButton("backButton", tr("Back"), Icons::icon(Icons::Kind::back, Theme::Token::primary));
    back->setIconSize(QSize(24, 24));
    // Back pops the stack's top with an empty result.
    connect(back, &QToolButton::clicked, this, [this] { m_context.navigator.pop(); });
    pressOnBackKeys(this, back);
    header->addWidget(back);
    header->addSpacing(4);
    header->addWidget(Theme::iconLabel(Icons::icon(Icons::Kind::layers, Theme::Token::primary, 28), 28));
    auto *brand = Theme::label("sidebarTitle", QStringLiteral("Orvantis"), Theme::Text::headline);
    header->addWidget(brand, 1);
    layout->addLayout(header);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 8, 16, 16);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(buildWalletCard());
    columnLayout->addWidget(buildStatusCard());
    columnLayout->addWidget(buildQuickActions());
    columnLayout->addStretch();
    // Stretch 1 lets the scrolling column fill the sidebar below its header.
    layout->addWidget(columnScroll(column, "sidebarScroll"), 1);
    return m_sidebar;
}

QWidget *MiningDashboard::buildWalletCard()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("walletBalanceCard"));
    // Kept so showWalletState can hide the whole card when the wallet state is none of the three
    // shown.
    m_walletCard = frame;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);

    // One of the three is shown, after the wallet holder's state.
    auto *spinner = new Spinner(Theme::Token::primary, 28);
    spinner->setObjectName(QStringLiteral("walletBalanceSpinner"));
    m_walletLoading = spinner;
    layout->addWidget(spinner, 0, Qt::AlignCenter);

    m_walletLoaded = new QWidget;
    auto *loadedLayout = new QVBoxLayout(m_walletLoaded);
    loadedLayout->setContentsMargins(0, 0, 0, 0);
    loadedLayout->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *label = Theme::label("walletBalanceLabel", tr("Balance"), Theme::Text::small);
    label->setWordWrap(false);
    top->addWidget(label, 1);
    auto *badge = Theme::label("walletBalanceBadge", QStringLiteral("OVN"), Theme::Text::small);
    badge->setWordWrap(false);
    Theme::stylePill(badge, Theme::Token::primary, 20);
    top->addWidget(badge);
    loadedLayout->addLayout(top);
    // Starts empty; only a loaded wallet state writes its text.
    m_walletBalance = Theme::label("walletBalanceAmount", QString(), Theme::Text::headline);
    m_walletBalance->setWordWrap(false);
    loadedLayout->addWidget(m_walletBalance);
    layout->addWidget(m_walletLoaded);

    auto *errorText = Theme::label("walletBalanceError", tr("⚠️ Error loading balance"), Theme::Text::body);
    m_walletError = errorText;
    layout->addWidget(errorText);
    return frame;
}

QWidget *MiningDashboard::buildStatusCard()
{
    // The row lambda captures this card's layout by reference, and it is used only while this
    // function runs.
    auto [frame, layout] = Theme::titledCard("statusCard", "statusTitle", tr("Mining Status"), 12);
    auto row = [&](const char *labelName, const QString &label, QLabel *pill) {
        auto *line = new QHBoxLayout;
        auto *text = Theme::label(labelName, label, Theme::Text::body);
        text->setProperty("statusRow", true);
        line->addWidget(text, 1);
        line->addWidget(pill);
        layout->addLayout(line);
    };
    m_cloudflaredPill = new StatusPill("cloudflaredPill", tr("Cloudflared"));
    m_serverPill = new StatusPill("serverPill", tr("Server"));
    m_miningPill = new StatusPill("miningPill", tr("Mining"));
    row("cloudflaredRowLabel", tr("Cloudflared"), m_cloudflaredPill);
    row("serverRowLabel", tr("Server"), m_serverPill);
    row("miningRowLabel", tr("Mining"), m_miningPill);
    return frame;
}

QWidget *MiningDashboard::buildQuickActions()
{
    auto [frame, layout] = Theme::titledCard("quickActions", "quickActionsTitle", tr("Quick Actions"), 10);
    m_miningButton = Theme::actionButton("miningButton", QString(), Theme::Token::signalGo, {});
    // The button is built with no text; this first call, with the property still unset, gives it
    // its start text and icon.
    setRunning(m_miningButton, false, tr("Start Mining"), tr("Stop Mining"));
    connect(m_miningButton, &QPushButton::clicked, this, &MiningDashboard::_handleMiningToggle);
    layout->addWidget(m_miningButton);
    auto *check = Theme::actionButton("checkCloudflaredButton", tr("Check Cloudflared"), Theme::Token::signalInfo,
                               Icons::icon(Icons::Kind::refresh, Theme::Token::onAccent, 18));
    // The same check runs here, from the Check Status button and once after the first paint.
    connect(check, &QPushButton::clicked, this, [this] { startDetached(m_process.checkCloudflared()); });
    layout->addWidget(check);
    return frame;
}

// --- main area ---

QWidget *MiningDashboard::buildMainArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("miningMain"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *topBar = new QHBoxLayout;
    topBar->setContentsMargins(16, 16, 24, 8);
    topBar->setSpacing(8);
    m_menuButton = Theme::roundedIconButton("menuButton", tr("Menu"), MiningStyle::icon(Glyph::menu, Theme::Token::text));
    m_menuButton->setIconSize(QSize(24, 24));
    // The button is hidden in the wide layout, so the flag changes only in medium or narrow.
    connect(m_menuButton, &QToolButton::clicked, this, [this] {
        m_isSidebarVisible = !m_isSidebarVisible;
        applyLayout();
    });
    topBar->addWidget(m_menuButton);
    // The constructor installs its event filter on this label, so it must exist before that.
    m_title = Theme::label("dashboardTitle", tr("Mining Dashboard"), Theme::Text::headline);
    m_title->setWordWrap(false);
    topBar->addWidget(m_title, 1);
    layout->addLayout(topBar);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 8, 24, 24);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(buildCompactBalanceCard());
    columnLayout->addWidget(buildConfiguration());
    // Stretch 1 gives the terminal the height the other cards leave.
    columnLayout->addWidget(buildTerminal(), 1);
    layout->addWidget(columnScroll(column, "mainScroll"), 1);
    return area;
}

QWidget *MiningDashboard::buildCompactBalanceCard()
{
    auto *frame = Theme::card("compactBalanceCard");
    // applyLayout hides this card in the wide layout, where the sidebar's wallet card shows.
    m_compactCard = frame;
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    auto *icon = Theme::iconLabel(Icons::icon(Icons::Kind::wallet, Theme::Token::primary, 24), 24);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setObjectName(QStringLiteral("compactBalanceIcon"));
    layout->addWidget(icon);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(Theme::label("currentBalanceLabel", tr("Current Balance"), Theme::Text::small));
    m_miningBalance = Theme::label("miningBalance", QString(), Theme::Text::headline);
    m_miningBalance->setWordWrap(false);
    text->addWidget(m_miningBalance);
    layout->addLayout(text, 1);
    return frame;
}

QWidget *MiningDashboard::buildConfiguration()
{
    auto [frame, layout] = Theme::titledCard("configSection", "configTitle", tr("Cloudflared Configuration"), 12);

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("urlBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 4, 6, 4);
    row->setSpacing(8);
    row->addWidget(Theme::iconLabel(MiningStyle::icon(Glyph::link, Theme::Token::textFaint, 20), 20));
    m_urlField = new QLineEdit;
    const QString hint = tr("Enter your server URL");
    Theme::name(m_urlField, "urlField", hint);
    m_urlField->setPlaceholderText(hint);
    row->addWidget(m_urlField, 1);
    auto *paste = Theme::roundedIconButton("pasteButton", tr("Paste"), MiningStyle::icon(Glyph::paste, Theme::Token::primary));
    connect(paste, &QToolButton::clicked, this, &MiningDashboard::_pasteUrl);
    row->addWidget(paste);
    layout->addWidget(box);

    // A plain QBoxLayout, kept in m_configButtons, so applyLayout can stack the buttons in a
    // narrow window.
    auto *buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_configButtons = buttons;
    buttons->setSpacing(12);
    m_serverButton = Theme::actionButton("serverButton", QString(), Theme::Token::signalGo, {});
    setRunning(m_serverButton, false, tr("Start Server"), tr("Stop Server"));
    connect(m_serverButton, &QPushButton::clicked, this, &MiningDashboard::_handleServerToggle);
    buttons->addWidget(m_serverButton);
    auto *checkStatus = Theme::actionButton("checkStatusButton", tr("Check Status"), Theme::Token::signalInfo,
                                     Icons::icon(Icons::Kind::refresh, Theme::Token::onAccent, 18));
    connect(checkStatus, &QPushButton::clicked, this, [this] { startDetached(m_process.checkCloudflared()); });
    buttons->addWidget(checkStatus);
    layout->addLayout(buttons);
    return frame;
}

QWidget *MiningDashboard::buildTerminal()
{
    m_terminal = new TerminalPanel;
    // Copies the lines last drawn, which are the ones the user sees.
    connect(m_terminal, &TerminalPanel::copyAllClicked, this, [this] { _copyTerminalOutput(m_drawn.terminalOutput); });
    connect(m_terminal, &TerminalPanel::clearClicked, this, [this] { m_process.clearTerminal(); });
    connect(m_terminal, &TerminalPanel::copyUrlClicked, this, [this] {
        // Copy does nothing while the last drawn state has no URL.
        if (m_drawn.cloudflaredUrl)
            _copyCloudflaredUrl(*m_drawn.cloudflaredUrl);
    });
    return m_terminal;
}

// --- drawing from the holders ---

void MiningDashboard::showProcessState()
{
    const ProcessState &state = m_process.state();
    // Stored before drawing, so the handlers act on exactly the state shown.
    m_drawn = state;

    // Two decimals: a balance of 12.5 reads "12.50 OVN".
    const QString balance = QString::number(state.currentBalance, 'f', 2) + QStringLiteral(" OVN");
    m_miningBalance->setText(balance);
    m_miningBalance->setAccessibleName(tr("Current Balance %1").arg(balance));

    m_cloudflaredPill->setActive(state.isCloudflaredInstalled);
    m_serverPill->setActive(state.isServerRunning);
    m_miningPill->setActive(state.isMining);
    // The run buttons follow the same flags as their pills.
    setRunning(m_miningButton, state.isMining, tr("Start Mining"), tr("Stop Mining"));
    setRunning(m_serverButton, state.isServerRunning, tr("Start Server"), tr("Stop Server"));

    m_terminal->setLines(state.terminalOutput);
    m_terminal->setUrl(state.cloudflaredUrl);
}

void MiningDashboard::showWalletState()
{
    // Only what the wallet holder has: this screen never asks it to load.
    const WalletState &state = m_wallet.state();
    // get_if gives null for every other alternative, and a null pointer hides the loaded part
    // below.
    const auto *loaded = std::get_if<WalletLoaded>(&state);
    if (loaded) {
        const QString amount = QString::number(loaded->balance, 'f', 2);
        // While the state is not loaded, the last amount stays in the hidden label.
        m_walletBalance->setText(amount);
        m_walletBalance->setAccessibleName(tr("Balance %1 OVN").arg(amount));
    }
    const bool loading = std::holds_alternative<WalletLoading>(state);
    const bool failed = std::holds_alternative<WalletError>(state);
    m_walletLoading->setVisible(loading);
    m_walletLoaded->setVisible(loaded);
    m_walletError->setVisible(failed);
    // When the state is none of the three alternatives, the whole card is hidden.
    m_walletCard->setVisible(loading || loaded || failed);
}

// --- handlers ---

void MiningDashboard::_handleServerToggle()
{
    // Stopping the server needs no URL, so the field is read only for a start.
    if (m_drawn.isServerRunning) {
        startDetached(m_process.stopServer());
        return;
    }
    // Trimmed, so a field of blanks counts as empty and starts nothing.
    const QString url = m_urlField->text().trimmed();
    if (url.isEmpty()) {
        _showMessageBar(false, tr("Please enter a URL first"));
        return;
    }
    startDetached(m_process.startServer(url));
}

void MiningDashboard::_handleMiningToggle()
{
    // The install check is made on the last drawn state: while it shows Cloudflared missing,
    // mining never starts and a message says so.
    if (m_drawn.isMining)
        startDetached(m_process.stopMining());
    else if (m_drawn.isCloudflaredInstalled)
        startDetached(m_process.startMining());
    else
        _showMessageBar(false, tr("Please install Cloudflared first"));
}

void MiningDashboard::_copyTerminalOutput(const QStringList &lines)
{
    // One line of the clipboard text per terminal row.
    const QString joined = lines.join(u'\n');
    m_process.handleTerminalCopy(joined);
    QGuiApplication::clipboard()->setText(joined);
    _showMessageBar(true, tr("Terminal output copied to clipboard"));
}

void MiningDashboard::_copyCloudflaredUrl(const QString &url)
{
    QGuiApplication::clipboard()->setText(url);
    _showMessageBar(true, tr("Cloudflare URL copied to clipboard"));
}

void MiningDashboard::_pasteUrl()
{
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    // With no clipboard data, or data without text, the field keeps what it had.
    if (clipboard && clipboard->hasText())
        m_urlField->setText(clipboard->text());
}

void MiningDashboard::_showMessageBar(bool confirmation, const QString &text)
{
    // A confirmation shows as success with a check icon, anything else as an error with an alert
    // icon, each for three seconds.
    m_context.messages.show(text, confirmation ? MessageBar::Kind::success : MessageBar::Kind::error, 3s,
                            {Icons::icon(confirmation ? Icons::Kind::check : Icons::Kind::alert, Theme::Token::onMessage), true});
}
