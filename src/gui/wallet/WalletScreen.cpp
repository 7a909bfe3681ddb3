/*
 * Builds the main wallet screen: a navigation sidebar beside a stack that shows a loading page, an
 * error page with retry, or the overview with balance, receive and send tiles, and the transaction
 * history. The history is a TransactionListModel, fed from the WalletCubit's loaded state, behind
 * a TransactionFilterModel; the list, search bar and export button all share that filter. The
 * filter's row signals choose between the empty, list and no-match pages. showState runs on every
 * cubit change and picks the page. resizeEvent switches a compact layout below a width threshold.
 * Logout runs as a coroutine that locks the controls, removes the account's stored parts and
 * reports any it could not remove.
 */
#include "gui/wallet/WalletScreen.h"

#include "accounts/PasskeyCubit.h"
#include "gui/wallet/ContactText.h"
#include "gui/wallet/ContactsScreen.h"
#include "gui/wallet/HistoryExportButton.h"
#include "gui/wallet/HistoryList.h"
#include "gui/wallet/HistorySearchBar.h"
#include "gui/wallet/NodeStatus.h"
#include "gui/wallet/ReceiveScreen.h"
#include "gui/wallet/SendTransactionScreen.h"
#include "gui/wallet/TransactionDetailsScreen.h"
#include "gui/wallet/TransactionFilterModel.h"
#include "gui/wallet/TransactionListModel.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Spinner.h"
#include "gui/widgets/Theme.h"
#include "platform/Async.h"
#include "platform/Numbers.h"
#include "services/Logout.h"
#include "services/WalletService.h"
#include "wallet/WalletCubit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace {
// The wide sidebar's fixed width; setCompact swaps it for kCompactSidebarWidth.
constexpr int kSidebarWidth = 250;
// Narrower than this, the sidebar shows its entries' icons only.
constexpr int kCompactBelow = 760;
constexpr int kCompactSidebarWidth = 72;

QPushButton *navEntry(const char *objectName, const QString &label, Icons::Kind icon, bool selected, QWidget *parent)
{
    // The selected entry's icon takes the primary colour.
    auto *button = new QPushButton(Icons::icon(icon, selected ? Theme::Token::primary : Theme::Token::text), label, parent);
    Theme::name(button, objectName, label);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    // The stylesheet's sidebar entry (QPushButton[nav]); narrow, only its icon shows, centred.
    button->setProperty("nav", true);
    // Set once at creation: the wallet entry is the only one built selected, and only it gets the
    // accessible "Selected" description.
    button->setProperty("selected", selected);
    if (selected)
        button->setAccessibleDescription(QObject::tr("Selected"));
    return button;
}

QToolButton *actionTile(const char *objectName, const QString &label, Icons::Kind icon, QWidget *parent)
{
    auto *tile = new QToolButton(parent);
    Theme::name(tile, objectName, label);
    tile->setText(label);
    // The icon is drawn at 40 pixels to match the icon size set below.
    tile->setIcon(Icons::icon(icon, Theme::Token::primary, 40));
    tile->setProperty("tile", true);
    tile->setIconSize(QSize(40, 40));
    tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Expanding horizontally, so the two tiles split the row between them; their height stays
    // fixed.
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setCursor(Qt::PointingHandCursor);
    return tile;
}
} // namespace

WalletScreen::WalletScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_wallet(context.registry.get<WalletCubit>()),
      m_service(context.registry.get<WalletService>())
{
    setObjectName(QStringLiteral("walletScreen"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Order matters here. buildSidebar fills m_sidebar, m_logoText and m_navEntries, and
    // buildOverview fills m_topBar, m_column and m_recentHeader. setCompact below reads all of
    // these, so it must run after both.
    layout->addWidget(buildSidebar());

    m_main = new QStackedWidget(this);
    m_main->setObjectName(QStringLiteral("walletMain"));
    m_loadingPage = buildLoading();

    m_errorPage = new QWidget;
    auto *errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch();
    auto *errorText = Theme::label("walletErrorText", tr("Error loading wallet"), Theme::Text::body);
    errorText->setAlignment(Qt::AlignCenter);
    Theme::tone(errorText, "faint");
    auto *retry = new QPushButton(tr("Retry"));
    Theme::name(retry, "retryButton", tr("Retry"));
    connect(retry, &QPushButton::clicked, this, &WalletScreen::_refreshWallet);
    errorLayout->addWidget(errorText);
    m_errorReason = Theme::label("walletErrorReason", QString(), Theme::Text::body);
    m_errorReason->setAlignment(Qt::AlignCenter);
    m_errorReason->setWordWrap(true);
    Theme::tone(m_errorReason, "warning");
    m_errorReason->hide();
    errorLayout->addWidget(m_errorReason);
    errorLayout->addSpacing(16);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();

    m_overviewPage = buildOverview();
    // The pages are switched with setCurrentWidget, so their order in the stack carries no
    // meaning.
    for (QWidget *page : {m_loadingPage, m_errorPage, m_overviewPage})
        m_main->addWidget(page);
    layout->addWidget(m_main, 1);

    // Starts wide. The first resize switches to compact if the screen turns out narrower than the
    // threshold.
    setCompact(false);
    // Connected before the first showState, so a state change caused by the refresh below is not
    // missed.
    connect(&m_wallet, &CubitBase::changed, this, &WalletScreen::showState);
    showState();
    // getBalance runs detached; its outcome arrives only through the cubit's changed signal and
    // showState.
    _refreshWallet();
}

QWidget *WalletScreen::buildLoading()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16); // only while the progress shows: the spinner alone stays centred
    layout->addStretch();
    layout->addWidget(new Spinner(Theme::Token::primary, 48), 0, Qt::AlignHCenter);
    // The first read of an account can take minutes: how far it is, under the spinner.
    m_loadingProgress = Theme::label("loadingProgress", QString(), Theme::Text::body);
    m_loadingProgress->setWordWrap(true);
    m_loadingProgress->setAlignment(Qt::AlignCenter);
    Theme::tone(m_loadingProgress, "faint");
    layout->addWidget(m_loadingProgress);
    layout->addStretch();
    connect(&m_service, &WalletService::chainProgressChanged, this, &WalletScreen::showProgress);
    // Called once at build time, so progress already under way shows without waiting for the next
    // signal.
    showProgress();
    return page;
}

void WalletScreen::showProgress()
{
    const QString text = chainProgressText(m_service.chainProgress());
    m_loadingProgress->setText(text);
    // Empty text hides the label, which also drops the layout spacing around it.
    m_loadingProgress->setVisible(!text.isEmpty());
}

QWidget *WalletScreen::buildSidebar()
{
    auto *sidebar = new QFrame(this);
    m_sidebar = sidebar;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    auto *layout = new QVBoxLayout(sidebar);
    layout->setSpacing(8);

    auto *logo = new QHBoxLayout;
    auto *logoIcon = new QLabel(sidebar);
    Icons::show(logoIcon, Icons::Kind::layers, Theme::Token::primary, 36);
    // Kept so compact mode can hide the name while the logo icon stays.
    auto *logoText = Theme::label("logoText", QStringLiteral("Orvantis"), Theme::Text::headline, sidebar);
    m_logoText = logoText;
    logo->addWidget(logoIcon, 0, Qt::AlignHCenter);
    logo->addWidget(logoText, 1);
    layout->addLayout(logo);
    layout->addSpacing(32);

    auto *wallet = navEntry("navWallet", tr("Wallet"), Icons::Kind::wallet, true, sidebar);
    layout->addWidget(wallet);
    auto *contacts = contactsEntry(sidebar);
    layout->addWidget(contacts);
    auto *mining = navEntry("navMining", tr("Mining"), Icons::Kind::mining, false, sidebar);
    connect(mining, &QPushButton::clicked, this, &WalletScreen::openMining);
    layout->addWidget(mining);
    auto *settings = navEntry("navSettings", tr("Settings"), Icons::Kind::settings, false, sidebar);
    connect(settings, &QPushButton::clicked, this, &WalletScreen::openSettings);
    layout->addWidget(settings);
    layout->addStretch();

    auto *logout = navEntry("logoutButton", tr("Logout"), Icons::Kind::logout, false, sidebar);
    // The logout coroutine runs detached from the click; it guards its own lifetime with a
    // QPointer.
    connect(logout, &QPushButton::clicked, this, [this] { startDetached(_logout()); });
    layout->addWidget(logout);
    // Every entry, logout included, so setCompact switches all of them between text and icon
    // alone.
    m_navEntries = {wallet, contacts, mining, settings, logout};
    return sidebar;
}

QPushButton *WalletScreen::contactsEntry(QWidget *sidebar)
{
    auto *entry = navEntry("navContacts", tr("Contacts"), Icons::Kind::contacts, false, sidebar);
    // Each click pushes a new ContactsScreen.
    connect(entry, &QPushButton::clicked, this, [this] { m_context.navigator.push(new ContactsScreen(m_context)); });
    return entry;
}

QWidget *WalletScreen::buildOverview()
{
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    auto *topBar = new QHBoxLayout;
    m_topBar = topBar;
    topBar->setContentsMargins(32, 24, 32, 8);
    topBar->addWidget(Theme::label("overviewTitle", tr("Wallet Overview"), Theme::Text::headline), 1);
    auto *refresh = Theme::iconButton("refreshButton", tr("Refresh"), Icons::icon(Icons::Kind::refresh, Theme::Token::text));
    connect(refresh, &QToolButton::clicked, this, &WalletScreen::_refreshWallet);
    topBar->addWidget(refresh);
    pageLayout->addLayout(topBar);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    m_column = layout;
    layout->setContentsMargins(32, 8, 32, 32);
    layout->setSpacing(24);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("balanceCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->addWidget(Theme::label("balanceLabel", tr("Total Balance"), Theme::Text::small));
    auto *amountRow = new QHBoxLayout;
    m_balance = Theme::label("balanceAmount", QString(), Theme::Text::headline);
    m_balance->setWordWrap(false);
    auto *unit = Theme::label("balanceUnit", QStringLiteral("OVN"), Theme::Text::body);
    amountRow->addWidget(m_balance);
    amountRow->addSpacing(8);
    amountRow->addWidget(unit, 0, Qt::AlignBottom);
    amountRow->addStretch();
    cardLayout->addLayout(amountRow);
    cardLayout->addWidget(new NodeStatusLine(m_context, m_service));
    layout->addWidget(card);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(16);
    auto *receive = actionTile("receiveAction", tr("Receive"), Icons::Kind::arrowDown, column);
    m_receiveTile = receive;
    connect(receive, &QToolButton::clicked, this, [this] { m_context.navigator.push(new ReceiveScreen(m_context)); });
    auto *send = actionTile("sendAction", tr("Send"), Icons::Kind::arrowUp, column);
    m_sendTile = send;
    connect(send, &QToolButton::clicked, this,
            [this] { m_context.navigator.push(new SendTransactionScreen(m_context)); });
    actions->addWidget(receive);
    actions->addWidget(send);
    layout->addLayout(actions);

    auto *recentHeader = new QBoxLayout(QBoxLayout::LeftToRight);
    m_recentHeader = recentHeader;
    recentHeader->addWidget(Theme::label("recentTitle", tr("Recent Transactions"), Theme::Text::body), 1);
    layout->addLayout(recentHeader);
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("transactionPanel"));
    // A fixed height: the list scrolls inside the panel while the page scrolls around it.
    panel->setFixedHeight(400);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(4, 8, 4, 8);
    m_listStack = new QStackedWidget(panel);
    auto *empty = Theme::label("noTransactions", tr("No transactions yet"), Theme::Text::small);
    empty->setAlignment(Qt::AlignCenter);
    m_model = new TransactionListModel(this);
    m_model->setLabels(&m_service.labels());
    // The model reads names from the same book that the filter's lookup reads, and both follow its
    // changed signal.
    m_model->setContacts(&m_service.contacts());
    m_filter = new TransactionFilterModel(this);
    m_filter->setHistory(m_model);
    // The search finds a counterparty by its contact name too.
    AddressBook &contacts = m_service.contacts();
    // The lookup captures a reference to the service's book, not a copy. Connecting namesChanged
    // keeps the filter's kept name matches in step with renamed contacts.
    m_filter->setNameLookup([&contacts](const QString &address) { return contacts.name(address); });
    connect(&contacts, &AddressBook::changed, m_filter, &TransactionFilterModel::namesChanged);
    // The export button gets both models, the full history and the filtered one.
    recentHeader->addWidget(new HistoryExportButton(m_context, *m_model, *m_filter, column), 0, Qt::AlignLeft);
    layout->addWidget(new HistorySearchBar(*m_filter, column));
    m_list = makeHistoryList();
    // The view shows filter rows, so the row numbers it reports are filter rows; transactionAt
    // maps them back.
    m_list->setModel(m_filter);
    // A click or Enter opens a row. Styles that also activate on a click, or a double click,
    // would open it twice: only the screen on top opens one.
    const auto openDetails = [this](const QModelIndex &index) {
        // Uses the filter's row, so the details always show the transaction that was clicked,
        // whatever the search.
        if (index.isValid() && m_context.navigator.top() == this)
            m_context.navigator.push(new TransactionDetailsScreen(m_context, m_filter->transactionAt(index.row())));
    };
    connect(m_list, &QAbstractItemView::clicked, this, openDetails);
    connect(m_list, &QAbstractItemView::activated, this, openDetails);
    m_listStack->addWidget(empty);
    m_listStack->addWidget(m_list);
    // The empty page is index 0 and the list is index 1, so the no-match page added here becomes
    // index 2, which showHistoryPage relies on.
    addNoMatchesPage();
    panelLayout->addWidget(m_listStack);
    layout->addWidget(panel);
    layout->addStretch();

    pageLayout->addWidget(scrollingPage(column, "overviewScroll"), 1);
    return page;
}

void WalletScreen::addNoMatchesPage()
{
    auto *none = Theme::label("noMatches", tr("No transactions match the search"), Theme::Text::small);
    none->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(none);
    // Only signals that change the row count re-pick the page; data changes leave it as it is.
    connect(m_filter, &QAbstractItemModel::modelReset, this, &WalletScreen::showHistoryPage);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &WalletScreen::showHistoryPage);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &WalletScreen::showHistoryPage);
}

void WalletScreen::showHistoryPage()
{
    // "No transactions yet" while the history is empty, whatever the search.
    m_listStack->setCurrentIndex(m_model->rowCount() == 0 ? 0 : m_filter->rowCount() == 0 ? 2 : 1);
}

void WalletScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compares the screen's own width and calls setCompact only when the mode actually flips.
    const bool compact = width() < kCompactBelow;
    if (compact != m_compact)
        setCompact(compact);
}

void WalletScreen::setCompact(bool compact)
{
    m_compact = compact;
    // The compact margins drop to 8 pixels, so a 22-pixel icon fits the 72-pixel sidebar.
    m_sidebar->setFixedWidth(compact ? kCompactSidebarWidth : kSidebarWidth);
    m_sidebar->layout()->setContentsMargins(compact ? QMargins(8, 24, 8, 24) : QMargins(16, 24, 16, 24));
    m_logoText->setVisible(!compact);
    // Narrow, the overview keeps its width for the balance and the tiles.
    const int side = compact ? 16 : 32;
    m_topBar->setContentsMargins(side, 24, side, 8);
    m_column->setContentsMargins(side, 8, side, 32);
    // Narrow, the export button goes under the heading: side by side they need more than there is.
    m_recentHeader->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (QPushButton *entry : m_navEntries) {
        // The accessible name stays the label either way; the tooltip names an icon alone.
        const QString label = entry->accessibleName();
        // The text comes back from the accessible name, because compact mode blanks the button
        // text itself.
        entry->setText(compact ? QString() : label);
        entry->setToolTip(compact ? label : QString());
        entry->setProperty("compact", compact);
        // A stylesheet does not react to a dynamic property change until the widget is repolished,
        // so without this the "compact" rules would not apply.
        Theme::repolish(entry);
    }
}

void WalletScreen::showState()
{
    const WalletState &state = m_wallet.state();
    if (const auto *loaded = std::get_if<WalletLoaded>(&state)) {
        // The balance text and its accessible name use the same four-place formatting.
        m_balance->setText(fourDecimals(loaded->balance));
        m_balance->setAccessibleName(tr("Total Balance %1 OVN").arg(fourDecimals(loaded->balance)));
        // Appends or resets the rows; the filter follows through the model's signals.
        m_model->setTransactions(loaded->transactions);
        // Checked on each loaded state, after the model has the transactions, so the error appears
        // over the filled list.
        if (m_service.labels().takeDamageNotice())
            m_context.messages.show(
                tr("The saved transaction labels could not be read. Labels you add now start a new list."),
                MessageBar::Kind::error);
        tellDamagedContacts();
        // Set here as well, because an unchanged list makes setTransactions emit nothing and so
        // cannot trigger the filter connections.
        showHistoryPage();
        m_main->setCurrentWidget(m_overviewPage);
    } else if (std::holds_alternative<WalletLoading>(state) ||
               std::holds_alternative<WalletTransactionInProgress>(state)) {
        // A send in progress is work under way, not a failure.
        m_main->setCurrentWidget(m_loadingPage);
    } else {
        // The one cause this page names: a chosen proxy that cannot be reached stops every
        // request, and nothing goes around it.
        const QString proxy = unreachableProxyText(m_service.nodes());
        // Empty text hides the reason and leaves only the generic error and the retry button.
        m_errorReason->setText(proxy);
        m_errorReason->setVisible(!proxy.isEmpty());
        m_main->setCurrentWidget(m_errorPage);
    }
}

void WalletScreen::tellDamagedContacts()
{
    // The history names counterparties from the book: a book that could not be read is said here.
    if (const QString notice = ContactText::damage(m_service.contacts().takeDamageNotice()); !notice.isEmpty())
        m_context.messages.show(notice, MessageBar::Kind::error);
}

void WalletScreen::_refreshWallet()
{
    // Every refresh path goes through here: construction, the retry button and the refresh button.
    startDetached(m_wallet.getBalance());
}

namespace {
// What a logout step removes, as a person reads it.
QString removedPart(Logout::Part part)
{
    using Part = Logout::Part;
    // Preferences leaves the switch to the return after it, which also covers any value not
    // listed.
    switch (part) {
    case Part::privateKey: return WalletScreen::tr("the private key");
    case Part::recoveryWords: return WalletScreen::tr("the recovery words");
    case Part::miningAccount: return WalletScreen::tr("the private key in the mining node's accounts file");
    case Part::history: return WalletScreen::tr("the account's history kept for quick refreshes");
    case Part::labels: return WalletScreen::tr("the transaction labels");
    case Part::contacts: return WalletScreen::tr("the contacts");
    case Part::preferences: break;
    }
    return WalletScreen::tr("the preferences");
}
} // namespace

QCoro::Task<void> WalletScreen::_logout()
{
    // The screen may be destroyed during the await. Everything used after it is taken here so
    // nothing is read through `this`, and `self` tells whether the screen still exists.
    QPointer<WalletScreen> self(this);
    ScreenContext &context = m_context;
    const AppContext &app = context.registry.context();
    WalletService &service = m_service;
    PasskeyCubit &passkey = context.registry.get<PasskeyCubit>();
    // The sidebar and tiles are locked before any step runs, so no navigation, send or receive can
    // start during logout.
    lockForLogout(true);
    const Logout::Outcome outcome =
        co_await Logout::run(Logout::steps(app.preferences, app.credentials, app.settings));
    // The keys are forgotten once any step has started, even when the screen is already gone.
    if (outcome.started) {
        // Nothing of the account stays in memory to be shown again (the wizard's words page).
        service.forgetKeys();
        passkey.forget();
    }
    if (!self)
        co_return;
    if (!outcome.started) {
        // Nothing was removed: the account is whole, and stays open.
        context.messages.show(tr("Logout failed: %1").arg(outcome.failures.value(0).error), MessageBar::Kind::error);
        lockForLogout(false);
        co_return;
    }
    // Part of the account is gone: the wallet cannot go on with the rest, so leave it either way.
    if (!outcome.failures.isEmpty()) {
        QStringList stayed;
        for (const Logout::Failure &failure : outcome.failures)
            stayed << tr("%1 (%2)").arg(removedPart(failure.part), failure.error);
        // Lists each part left behind with its reason, joined by "; ". The message stays 15
        // seconds and can be dismissed.
        context.messages.show(tr("Logged out, but could not remove: %1").arg(stayed.join(QStringLiteral("; "))),
                              MessageBar::Kind::error, std::chrono::seconds(15), {.dismissible = true});
    }
    // Emitted with or without failures; the controls stay locked, because the screen is being
    // left.
    emit loggedOut();
}

void WalletScreen::lockForLogout(bool locked)
{
    // The sidebar holds every navigation entry, so disabling it covers all of them along with the
    // two tiles. The refresh button and the history list stay usable.
    for (QWidget *control : {m_sidebar, m_receiveTile, m_sendTile})
        control->setEnabled(!locked);
}
