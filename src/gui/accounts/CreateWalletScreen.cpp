/*
 * Runs account creation as a four-page wizard in a QStackedWidget: password, recovery phrase,
 * verification, done, with m_currentPage holding the index. Each CreateWalletCubit change goes
 * through onCreateWalletState, which pairs the state with the page on screen when it came. Any
 * non-loading state that arrives before the "Processing..." message has shown for
 * m_processingAtLeast is held on a single-shot timer. react() then moves pages, shows or withdraws
 * messages, asks the replace-key question or finishes. The PasskeyCubit's word list decides which
 * of three views the phrase page shows. The destructor blanks the password and every word field.
 */
#include "gui/accounts/CreateWalletScreen.h"

#include "accounts/CreateWalletCubit.h"
#include "accounts/PasskeyCubit.h"
#include "gui/accounts/ReplaceKeyQuestion.h"
#include "gui/accounts/WordFieldChain.h"
#include "gui/widgets/FilledCheckBox.h"
#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/PageSlide.h"
#include "gui/widgets/PhraseWordGrid.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/SecretClipboard.h"
#include "gui/widgets/Spinner.h"
#include "gui/widgets/Theme.h"
#include "platform/Async.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

using namespace std::chrono_literals;

namespace {
// kColumnWidth is the widest each page's column grows; kPageSlide is how long a page slide takes.
constexpr int kColumnWidth = 640;
constexpr auto kPageSlide = 300ms;
// The pause grows with each pasted word: word i waits i × 50 ms after the one before it.
constexpr auto kPasteStep = 50ms;
// Room under a page's button for the window's message bar, so a message never hides it.
constexpr int kMessageRoom = 72;

// These stay untranslated until used. Each use calls tr() at that point, and
// withdraw(tr(kProcessing)) must produce the same text that show() was given.
const char *const kProcessing = QT_TRANSLATE_NOOP("CreateWalletScreen", "Processing...");
const char *const kFailedToProcess = QT_TRANSLATE_NOOP("CreateWalletScreen", "Failed to process. Please try again.");
const char *const kFailedToCreate = QT_TRANSLATE_NOOP("CreateWalletScreen", "Failed to create wallet. Please try again.");

// With zero margins and spacing, the gaps on each page come only from the explicit addSpacing
// calls.
QVBoxLayout *contentLayout(QWidget *content)
{
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A page of the wizard: its content scrolls, its action button stays at the foot.
QWidget *makePage(const char *objectName, QWidget *content, QPushButton *action)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(objectName));
    // The bottom margin is kMessageRoom rather than 24, so the message bar has room under the foot
    // button.
    ScreenScaffold scaffold(page, {.maxWidth = kColumnWidth, .margins = {24, 24, 24, kMessageRoom}});
    scaffold.column()->addWidget(content);
    // A page may have no action, and then it gets no foot.
    if (action)
        scaffold.setFoot(action);
    return page;
}

QPushButton *actionButton(const char *objectName, const QString &label)
{
    auto *button = new QPushButton(label);
    Theme::name(button, objectName, label);
    button->setMinimumHeight(56);
    // The "shape" property marks the button for the style to draw as a main action.
    button->setProperty("shape", QStringLiteral("action"));
    return button;
}

QLabel *secondary(const char *objectName, const QString &text)
{
    auto *label = Theme::label(objectName, text, Theme::Text::body);
    Theme::tone(label, "muted");
    return label;
}

// A green disc with a tick, for the last page.
QPixmap tickImage(int size)
{
    // The pixmap is twice the size in pixels with a device pixel ratio of 2, so the painter works
    // in size × size logical units while the image keeps double resolution.
    QPixmap image(size * 2, size * 2);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(Theme::Token::successMark));
    painter.drawEllipse(QRectF(0, 0, size, size));
    QPainterPath tick;
    // The tick's points are fractions of size. For 120 it runs (33.6, 62.4) → (52.8, 80.4) →
    // (87.6, 43.2) with a 10.8-unit pen.
    tick.moveTo(size * 0.28, size * 0.52);
    tick.lineTo(size * 0.44, size * 0.67);
    tick.lineTo(size * 0.73, size * 0.36);
    painter.setPen(QPen(Theme::color(Theme::Token::onPrimary), size * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    return image;
}
} // namespace

// processingAtLeast is the shortest time the "Processing..." message stays before a following
// state is acted on. The pages are added in order, so their stack indices 0 to 3 match
// m_currentPage.
CreateWalletScreen::CreateWalletScreen(ScreenContext &context, std::chrono::milliseconds processingAtLeast,
                                       QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_cubit(context.registry.get<CreateWalletCubit>()),
      m_passkey(context.registry.get<PasskeyCubit>()),
      m_processingAtLeast(processingAtLeast)
{
    m_holdTimer.setSingleShot(true);
    // When the hold runs out, the held reaction is played.
    connect(&m_holdTimer, &QTimer::timeout, this, &CreateWalletScreen::releaseHeld);
    setObjectName(QStringLiteral("createWalletScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("wizardPages"));
    m_pages->addWidget(buildPasswordPage());
    m_pages->addWidget(buildSecurePage());
    m_pages->addWidget(buildVerifyPage());
    m_pages->addWidget(buildDonePage());
    layout->addWidget(m_pages);

    connect(&m_cubit, &CubitBase::changed, this, &CreateWalletScreen::onCreateWalletState);
    // Any change to the stored words re-picks the phrase view. The call right after does it once
    // for the state already there.
    connect(&m_passkey, &CubitBase::changed, this, &CreateWalletScreen::showPhrasePage);
    showPhrasePage();
}

CreateWalletScreen::~CreateWalletScreen()
{
    // A new account waiting on the question goes with the screen that asked it.
    disconnect(&m_cubit, nullptr, this, nullptr);
    m_cubit.keepHeldKey();
    // The password and the words leave the widgets with the screen. setText, unlike clear,
    // also drops the fields' undo history.
    forgetPassword();
    // The verification fields hold phrase words and are blanked the same way as the password.
    m_pasteField->setText(QString());
    for (QLineEdit *field : std::as_const(m_wordFields))
        field->setText(QString());
    // The grid clears itself as it goes.
}

QWidget *CreateWalletScreen::buildPasswordPage()
{
    auto *content = new QWidget;
    auto *layout = contentLayout(content);
    layout->addWidget(Theme::label("passwordTitle", tr("Create password"), Theme::Text::headline));
    layout->addSpacing(8);
    layout->addWidget(secondary("passwordLine", tr("This unlocks your Orvan wallet only on this device")));
    layout->addSpacing(32);

    m_passwordField = new QLineEdit;
    Theme::name(m_passwordField, "passwordField", tr("Password"));
    m_passwordField->setPlaceholderText(tr("Password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    Theme::formField(m_passwordField);
    connect(m_passwordField, &QLineEdit::textChanged, this, &CreateWalletScreen::_validatePassword);
    layout->addWidget(m_passwordField);
    layout->addSpacing(24);

    // The sentence wraps on narrow windows, which a check box's own text cannot.
    const QString sentence = tr("I understand that Orvan cannot recover this password for me.");
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_acknowledgeBox = new QCheckBox;
    Theme::name(m_acknowledgeBox, "acknowledgeBox", sentence);
    // The style draws the box from these roles: an outline, and the accent's tick inside.
    QCheckBox *box = m_acknowledgeBox;
    Theme::follow(box, [box] {
        QPalette boxColours = box->palette();
        boxColours.setColor(QPalette::Window, Theme::color(Theme::Token::checkOutline));
        boxColours.setColor(QPalette::Base, Theme::color(Theme::Token::checkFill));
        boxColours.setColor(QPalette::Text, Theme::color(Theme::Token::primary));
        box->setPalette(boxColours);
    });
    auto *text = Theme::label("acknowledgeText", sentence, Theme::Text::small);
    Theme::tone(text, "text");
    toggleOnClick(text, m_acknowledgeBox);
    row->addWidget(m_acknowledgeBox, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    layout->addLayout(row);
    layout->addStretch();
    // The create button needs both a password of at least eight units and the ticked box.
    connect(m_acknowledgeBox, &QCheckBox::toggled, this, [this](bool ticked) {
        m_acknowledged = ticked;
        m_createButton->setEnabled(m_isPasswordValid && m_acknowledged);
    });

    m_createButton = actionButton("createWalletButton", tr("CREATE WALLET"));
    m_createButton->setEnabled(false);
    // The click checks again and is ignored while holding() is true. The result comes back as a
    // state through onCreateWalletState.
    connect(m_createButton, &QPushButton::clicked, this, [this] {
        if (m_isPasswordValid && m_acknowledged && !holding())
            startDetached(m_cubit.createWallet(m_password));
    });
    return makePage("passwordPage", content, m_createButton);
}

QWidget *CreateWalletScreen::buildSecurePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("securePage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // There are three views, picked by showPhrasePage: a spinner, a generate button, and the word
    // grid with its submit page.
    m_phraseViews = new QStackedWidget;
    m_phraseViews->setObjectName(QStringLiteral("phraseViews"));
    layout->addWidget(m_phraseViews);

    m_loadingView = new QWidget;
    auto *loading = new QVBoxLayout(m_loadingView);
    auto *spinner = new Spinner(Theme::Token::primary, 48);
    spinner->setObjectName(QStringLiteral("phraseSpinner"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);

    m_generateView = new QWidget;
    auto *generate = new QVBoxLayout(m_generateView);
    auto *generateButton = new QPushButton(tr("Generate Recovery Phrase"));
    Theme::name(generateButton, "generateButton", tr("Generate Recovery Phrase"));
    generateButton->setProperty("shape", QStringLiteral("action"));
    // Generating stores the phrase through the cubit. The words then show through the
    // PasskeyCubit's changed signal.
    connect(generateButton, &QPushButton::clicked, this, [this] {
        if (!holding())
            startDetached(m_cubit.generateAndStorePasskey());
    });
    generate->addWidget(generateButton, 0, Qt::AlignCenter);

    auto *content = new QWidget;
    auto *column = contentLayout(content);
    column->addWidget(Theme::label("secureTitle", tr("Secure your wallet"), Theme::Text::headline));
    column->addSpacing(8);
    column->addWidget(secondary("secureText", tr("These recovery phrases are the only way to restore your wallet. "
                                                 "Write it down in order on a piece of paper and store it in a safe place.")));
    column->addSpacing(24);
    m_wordGrid = new PhraseWordGrid;
    column->addWidget(m_wordGrid);
    column->addSpacing(24);
    auto *copy = new QPushButton(Icons::icon(Icons::Kind::copy, Theme::Token::onPrimary), tr("Copy"));
    Theme::name(copy, "copyButton", tr("Copy"));
    copy->setIconSize(QSize(20, 20));
    PhraseWordGrid::describeCopyButton(copy);
    copy->setProperty("shape", QStringLiteral("small"));
    connect(copy, &QPushButton::clicked, this, &CreateWalletScreen::copyPhrase);
    column->addWidget(copy, 0, Qt::AlignLeft);
    column->addStretch();
    auto *submit = actionButton("submitButton", tr("SUBMIT"));
    // Submit only moves to the verify page; the words are checked there.
    connect(submit, &QPushButton::clicked, this, &CreateWalletScreen::_nextPage);
    m_wordsView = makePage("phraseView", content, submit);

    m_phraseViews->addWidget(m_loadingView);
    m_phraseViews->addWidget(m_generateView);
    m_phraseViews->addWidget(m_wordsView);
    return page;
}

QWidget *CreateWalletScreen::buildVerifyPage()
{
    auto *content = new QWidget;
    auto *layout = contentLayout(content);
    layout->addWidget(Theme::label("verifyTitle", tr("Verify Secret Recovery Keys"), Theme::Text::headline));
    layout->addSpacing(8);
    layout->addWidget(secondary("verifyText", tr("Enter the secret recovery keys given to you in the correct order.")));
    layout->addSpacing(24);

    auto *pasteRow = new QHBoxLayout;
    pasteRow->setSpacing(12);
    m_pasteField = new QLineEdit;
    Theme::name(m_pasteField, "pasteField", tr("Paste your recovery phrase here"));
    m_pasteField->setPlaceholderText(tr("Paste your recovery phrase here"));
    Theme::formField(m_pasteField);
    auto *paste = new QPushButton(tr("Paste"));
    Theme::name(paste, "pasteButton", tr("Paste"));
    paste->setProperty("shape", QStringLiteral("beside"));
    connect(paste, &QPushButton::clicked, this, [this] { startDetached(_pasteRecoveryPhrase()); });
    pasteRow->addWidget(m_pasteField, 1);
    pasteRow->addWidget(paste);
    layout->addLayout(pasteRow);
    layout->addSpacing(24);

    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("wordGrid"));
    auto *flow = new FlowLayout(grid, 10);
    // There is one field per word. Field i gets object name wordField(i+1), the accessible name
    // "Word i+1" and the placeholder i+1.
    for (int i = 0; i < kWordCount; ++i) {
        auto *field = new QLineEdit;
        const QString position = QString::number(i + 1);
        Theme::name(field, qPrintable(QStringLiteral("wordField%1").arg(position)), tr("Word %1").arg(position));
        field->setPlaceholderText(position);
        field->setFixedWidth(100);
        field->setProperty("field", QStringLiteral("word"));
        flow->addWidget(field);
        m_wordFields.append(field);
    }
    // The chain is given the fields in order; its words() are what verifyPhrase sends.
    m_wordChain = new WordFieldChain(m_wordFields, this);
    layout->addWidget(grid);
    layout->addStretch();

    auto *verify = actionButton("verifyButton", tr("VERIFY"));
    connect(verify, &QPushButton::clicked, this, &CreateWalletScreen::verifyPhrase);
    return makePage("verifyPage", content, verify);
}

QWidget *CreateWalletScreen::buildDonePage()
{
    auto *content = new QWidget;
    auto *layout = contentLayout(content);
    layout->addStretch();
    auto *tick = new QLabel;
    tick->setObjectName(QStringLiteral("successIcon"));
    tick->setPixmap(tickImage(120));
    tick->setAccessibleName(tr("Done"));
    layout->addWidget(tick, 0, Qt::AlignHCenter);
    layout->addSpacing(32);
    auto *title = Theme::label("congratulationsTitle", tr("Congratulations!"), Theme::Text::headline);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(12);
    auto *line = secondary("congratulationsText", tr("You have successfully created your Orvan wallet."));
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->addStretch();

    m_goButton = actionButton("goToWalletButton", tr("GO TO WALLET"));
    // The outcome returns as a cubit state. It finishes the wizard only when success arrives while
    // this page is on screen.
    connect(m_goButton, &QPushButton::clicked, this, [this] {
        if (!holding())
            m_cubit.createAccount();
    });
    return makePage("congratulationsPage", content, m_goButton);
}

void CreateWalletScreen::_nextPage()
{
    // Page 3 is the last, so a success that comes while it shows does not move anything.
    if (m_currentPage >= 3)
        return;
    if (m_currentPage == 0)
        forgetPassword(); // stored as its record by now; the wizard has no way back to it
    ++m_currentPage;
    slideToPage(m_pages, m_currentPage, kPageSlide);
    // Arriving on the phrase page with words already held starts a fresh read of the stored
    // phrase.
    if (m_currentPage == 1 && !m_passkey.state().isEmpty()) {
        // Words held from an earlier run show at once; reading them again makes sure they are
        // still the stored phrase (a logout since would otherwise leave a phrase that can
        // never be verified).
        startDetached(m_passkey.readPasskey());
    }
}

void CreateWalletScreen::_validatePassword(const QString &text)
{
    m_password = text;
    // Example: "abcdefg" has 7 units and leaves the button off; one more character turns it on,
    // provided the box is ticked.
    m_isPasswordValid = text.size() >= 8; // UTF-16 code units
    m_createButton->setEnabled(m_isPasswordValid && m_acknowledged);
}

void CreateWalletScreen::forgetPassword()
{
    m_password.clear();
    // With the field's signals blocked, _validatePassword does not run, so m_isPasswordValid and
    // the create button keep their values.
    const QSignalBlocker quiet(m_passwordField);
    m_passwordField->setText(QString());
}

void CreateWalletScreen::onCreateWalletState()
{
    // Once the wallet has been opened, later states are ignored.
    if (m_finished)
        return;
    // The page on screen when the state came decides the page reactions: the success that
    // brings the wizard to the last page must not also finish it.
    const Reaction reaction{m_cubit.state(), m_currentPage};
    // The held reaction may itself finish the wizard, hence the second check below.
    releaseHeld(); // states are answered in the order they came
    if (m_finished)
        return;
    // Example: with processingAtLeast at 800 ms and the message shown 300 ms ago, the reaction is
    // held and the timer set to 500 ms. A reaction that comes 900 ms after the message is played
    // at once.
    if (reaction.state != CreateWalletState::loading && m_processingSince.isValid()) {
        const std::chrono::milliseconds shown(m_processingSince.elapsed());
        if (shown < m_processingAtLeast) {
            m_held = reaction;
            m_holdTimer.start(m_processingAtLeast - shown);
            return;
        }
    }
    react(reaction);
}

void CreateWalletScreen::releaseHeld()
{
    m_holdTimer.stop();
    // exchange empties m_held before the reaction runs, so the same held reaction cannot play
    // twice.
    if (const std::optional<Reaction> held = std::exchange(m_held, std::nullopt))
        react(*held);
}

void CreateWalletScreen::react(const Reaction &reaction)
{
    const CreateWalletState state = reaction.state;
    // Taken back before the page moves on or the wallet opens, so it never shows over them.
    if (state != CreateWalletState::loading) {
        m_context.messages.withdraw(tr(kProcessing));
        m_processingSince.invalidate();
    }

    switch (state) {
    case CreateWalletState::loading:
        m_context.messages.show(tr(kProcessing), MessageBar::Kind::info);
        // Only the first loading starts the clock, so repeated loading states do not stretch the
        // minimum.
        if (!m_processingSince.isValid())
            m_processingSince.start();
        break;
    case CreateWalletState::success:
        // A success moves the wizard one page forward from wherever it is.
        _nextPage();
        break;
    case CreateWalletState::failure:
        m_context.messages.show(tr(kFailedToProcess), MessageBar::Kind::error);
        break;
    case CreateWalletState::keyHeld:
        ReplaceKeyQuestion::ask(this, m_cubit);
        break;
    default:
        break;
    }

    // The checks below use the page shown when the state arrived. For example, the success that
    // takes page 2 to page 3 carries shownPage 2, so it does not finish.
    if (reaction.shownPage == 1 && state == CreateWalletState::phraseKeyCreated)
        startDetached(m_passkey.readPasskey());
    if (reaction.shownPage == 3 && state == CreateWalletState::success)
        finish();
    if (reaction.shownPage == 3 && state == CreateWalletState::failure)
        m_context.messages.show(tr(kFailedToCreate), MessageBar::Kind::error);

    showPhrasePage();
    // While loading, the go button is off, so createAccount cannot be asked twice.
    m_goButton->setEnabled(state != CreateWalletState::loading);
}

void CreateWalletScreen::showPhrasePage()
{
    // While the cubit is loading, the spinner wins over any words held.
    if (m_cubit.state() == CreateWalletState::loading) {
        m_phraseViews->setCurrentWidget(m_loadingView);
        return;
    }
    const QStringList &words = m_passkey.state();
    if (words.isEmpty()) {
        m_phraseViews->setCurrentWidget(m_generateView);
        return;
    }
    m_wordGrid->setWords(words);
    m_phraseViews->setCurrentWidget(m_wordsView);
}

void CreateWalletScreen::copyPhrase()
{
    m_wordGrid->copyWords(m_context.messages);
}

QCoro::Task<void> CreateWalletScreen::_pasteRecoveryPhrase()
{
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    // An empty clipboard gets a message only if the phrase copied earlier was cleared; otherwise
    // the click does nothing.
    if (!clipboard || !clipboard->hasText()) {
        // The phrase copied on the page before went after its time (or with a lock).
        if (copiedSecretWasCleared())
            m_context.messages.show(tr("The clipboard no longer holds the phrase (it is cleared after %n seconds).",
                                       nullptr, int(PhraseWordGrid::kClearAfter.count())),
                                    MessageBar::Kind::error);
        co_return;
    }
    // Single spaces only: any other white space stays inside the words.
    const QStringList parts = clipboard->text().split(QLatin1Char(' '));
    if (parts.size() != kWordCount) {
        m_context.messages.show(tr("Invalid recovery phrase. Please check and try again."), MessageBar::Kind::error);
        co_return;
    }
    // The pauses below let the screen be destroyed mid-paste; self is checked after each one.
    QPointer<CreateWalletScreen> self(this);
    for (int i = 0; i < kWordCount; ++i) {
        co_await QCoro::sleepFor(i * kPasteStep);
        if (!self)
            co_return;
        // Each field is set through setText, so any reaction the chain has to edits runs per word.
        m_wordFields[i]->setText(parts[i]);
    }
}

void CreateWalletScreen::verifyPhrase()
{
    // While a reaction is held, verification waits; the click is dropped.
    if (holding())
        return;
    // The marks are help only: the words came from the phrase service, whose word list may not
    // be ours, so the stored phrase alone decides.
    m_wordChain->markWords();
    // The verdict comes back as a cubit state: success moves to the last page, and failure shows
    // the error.
    startDetached(m_cubit.verifyRecoveryPhrase(m_wordChain->words()));
}

void CreateWalletScreen::finish()
{
    // The flag is set before the signal, so any state change caused by its receivers is ignored.
    m_finished = true;
    emit openWallet();
}

QWidget *CreateWalletScreen::firstField() const
{
    // Only the password page has a field to hand out; on later pages there is none.
    return m_currentPage == 0 ? m_passwordField : nullptr;
}
