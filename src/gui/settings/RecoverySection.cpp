#include "gui/settings/RecoverySection.h"

#include "gui/settings/SettingsControls.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/PhraseWordGrid.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/Theme.h"
#include "platform/AppError.h"
#include "platform/Async.h"
#include "platform/Diag.h"
#include "services/LocalPassword.h"
#include "services/RecoveryPhrase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsControls;

RecoverySection::RecoverySection(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("recoveryPhraseSection"));
    QVBoxLayout *layout = bodyLayout(this);
    layout->addWidget(muted("recoveryPhraseText", tr("The recovery phrase is the only way to restore your wallet. "
                                                     "It is shown after your password is checked.")));

    m_showPhraseButton = button("showPhraseButton", tr("Show recovery phrase"));
    connect(m_showPhraseButton, &QPushButton::clicked, this, &RecoverySection::ask);
    layout->addWidget(m_showPhraseButton, 0, Qt::AlignLeft);

    // A restored account has no password until one is chosen: nothing to check the words against.
    m_noRecordNote = new QWidget;
    QVBoxLayout *note = bodyLayout(m_noRecordNote);
    note->addWidget(Theme::label("noPasswordText", tr("Set a password first: the recovery phrase is shown only "
                                                      "after your password is checked."),
                                 Theme::Text::body));
    auto *setPassword = button("setPasswordButton", tr("Set password"), true);
    connect(setPassword, &QPushButton::clicked, this, &RecoverySection::passwordWanted);
    note->addWidget(setPassword, 0, Qt::AlignLeft);
    layout->addWidget(m_noRecordNote);

    m_phrasePrompt = new QWidget;
    QVBoxLayout *prompt = bodyLayout(m_phrasePrompt);
    m_phrasePasswordField = passwordField("phrasePasswordField", tr("Enter your password"));
    connect(m_phrasePasswordField, &QLineEdit::returnPressed, this, [this] { startDetached(_showWords()); });
    prompt->addWidget(m_phrasePasswordField);
    m_phraseShowButton = button("phraseShowButton", tr("Show"));
    connect(m_phraseShowButton, &QPushButton::clicked, this, [this] { startDetached(_showWords()); });
    auto *cancelPrompt = button("phraseCancelButton", tr("Cancel"), true);
    connect(cancelPrompt, &QPushButton::clicked, this, &RecoverySection::putAway);
    prompt->addWidget(buttonRow({m_phraseShowButton, cancelPrompt}));
    layout->addWidget(m_phrasePrompt);

    m_phraseView = new QWidget;
    QVBoxLayout *view = bodyLayout(m_phraseView);
    view->setSpacing(16);
    view->addWidget(Theme::label("phraseAdvice", tr("Write it down in order on a piece of paper and store it in a "
                                                    "safe place. Anyone who has these words can take your coins."),
                                 Theme::Text::body));
    m_phraseGrid = new PhraseWordGrid;
    view->addWidget(m_phraseGrid);
    m_copyPhraseButton = button("copyButton", tr("Copy"));
    m_copyPhraseButton->setIcon(Icons::icon(Icons::Kind::copy, Theme::Token::onPrimary));
    m_copyPhraseButton->setIconSize(QSize(20, 20));
    PhraseWordGrid::describeCopyButton(m_copyPhraseButton);
    connect(m_copyPhraseButton, &QPushButton::clicked, this, &RecoverySection::copy);
    auto *hide = button("hidePhraseButton", tr("Hide recovery phrase"), true);
    connect(hide, &QPushButton::clicked, this, &RecoverySection::putAway);
    view->addWidget(buttonRow({m_copyPhraseButton, hide}));
    layout->addWidget(m_phraseView);

    m_noRecordNote->hide();
    m_phrasePrompt->hide();
    m_phraseView->hide();
}

RecoverySection::~RecoverySection()
{
    putAway();
}

void RecoverySection::hideEvent(QHideEvent *event)
{
    // Going back, or the wallet locking: nothing secret stays on a screen nobody sees.
    putAway();
    QWidget::hideEvent(event);
}

void RecoverySection::passwordSet()
{
    // Asked to set one first for the words: now they can be asked for.
    if (m_noRecordNote->isVisible())
        ask();
}

void RecoverySection::ask()
{
    const bool recorded = m_context.registry.get<LocalPassword>().isSet();
    m_noRecordNote->setVisible(!recorded);
    m_phrasePrompt->setVisible(recorded);
    m_showPhraseButton->setVisible(!recorded);
    if (recorded)
        m_phrasePasswordField->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> RecoverySection::_showWords()
{
    if (m_checkingPhrase)
        co_return;
    // Asked afresh: a record may have gone since the screen opened.
    LocalPassword &password = m_context.registry.get<LocalPassword>();
    if (!password.isSet()) {
        ask();
        co_return;
    }
    QPointer<RecoverySection> self(this);
    ScreenContext &context = m_context;
    m_checkingPhrase = true;
    m_phraseShowButton->setEnabled(false);
    // The same check as the unlock screen's, off the UI thread.
    const bool right = co_await password.verify(m_phrasePasswordField->text());
    if (!self)
        co_return;
    // Hidden meanwhile (gone back, or locked): the keyring is not asked for words nobody sees.
    if (!right || !isVisible()) {
        m_checkingPhrase = false;
        m_phraseShowButton->setEnabled(true);
        if (!right)
            context.messages.show(tr("Incorrect password. Please try again."));
        co_return;
    }
    wipe(m_phrasePasswordField);
    QStringList words;
    QString failure;
    try {
        words = co_await RecoveryPhrase::readStored(context.registry.context().credentials);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    m_checkingPhrase = false;
    m_phraseShowButton->setEnabled(true);
    if (!failure.isEmpty()) {
        diag(QStringLiteral("Error reading passkey: ") + failure);
        context.messages.show(tr("The recovery phrase could not be read: %1").arg(failure), MessageBar::Kind::error);
        co_return;
    }
    if (words.isEmpty()) {
        context.messages.show(tr("No recovery phrase is stored for this wallet."), MessageBar::Kind::error);
        co_return;
    }
    // Hidden meanwhile (gone back, or locked): the words are not put up where nobody looks.
    if (!isVisible())
        co_return;
    m_phraseGrid->setWords(words);
    m_phrasePrompt->hide();
    m_showPhraseButton->hide();
    m_phraseView->show();
    // The password field had the focus and is gone: the next step is Copy.
    m_copyPhraseButton->setFocus(Qt::OtherFocusReason);
}

void RecoverySection::putAway()
{
    m_phraseGrid->clear();
    wipe(m_phrasePasswordField);
    m_phraseView->hide();
    m_phrasePrompt->hide();
    m_noRecordNote->hide();
    m_showPhraseButton->show();
    // Put away by the user: the focus goes back to where they began, not to the next section.
    if (isVisible())
        m_showPhraseButton->setFocus(Qt::OtherFocusReason);
}

void RecoverySection::copy()
{
    m_phraseGrid->copyWords(m_context.messages);
}
