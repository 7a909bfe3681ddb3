#include "gui/settings/SettingsScreen.h"

#include "gui/settings/NetworkSection.h"
#include "gui/settings/NodeListSection.h"
#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/IdleWatcher.h"
#include "gui/widgets/Language.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/PhraseWordGrid.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "platform/AppError.h"
#include "platform/Async.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/PreferenceStore.h"
#include "services/LocalPassword.h"
#include "services/PasswordRecord.h"
#include "services/RecoveryPhrase.h"
#include "services/WalletService.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kColumnWidth = 720;

const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: #1E1E1E; color: white; border: 1px solid #3A3A3A; border-radius: 12px;"
    "            padding: 12px 14px; font-size: 16px; lineedit-password-character: 8226; }"
    "QLineEdit:focus { border: 1px solid #FF9800; }");
const QString kQuietButtonStyle = QStringLiteral(
    "QPushButton { background: transparent; color: white; border: 1px solid #4A4A4A; border-radius: 12px;"
    "              font-size: 16px; padding: 10px 24px; }"
    "QPushButton:hover { background: #1F1F1F; }");
const QString kButtonStyle =
    QStringLiteral("QPushButton { font-size: 16px; padding: 10px 24px; border-radius: 12px; }");

QLineEdit *passwordField(const char *objectName, const QString &hint)
{
    auto *field = new QLineEdit;
    Theme::name(field, objectName, hint);
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(kFieldStyle);
    return field;
}

QPushButton *button(const char *objectName, const QString &label, bool quiet = false)
{
    auto *result = new QPushButton(label);
    Theme::name(result, objectName, label);
    result->setCursor(Qt::PointingHandCursor);
    result->setStyleSheet(quiet ? kQuietButtonStyle : kButtonStyle);
    return result;
}

QLabel *muted(const char *objectName, const QString &text)
{
    auto *label = Theme::label(objectName, text, Theme::Text::small);
    return label;
}

// setText, unlike clear, also drops the field's undo history.
void wipe(QLineEdit *field)
{
    field->setText(QString());
}

// Buttons side by side, wrapping under each other when the window is narrow.
QWidget *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 12);
    for (QWidget *button : buttons)
        flow->addWidget(button);
    return row;
}

QVBoxLayout *bodyLayout(QWidget *body)
{
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

QString periodText(std::chrono::milliseconds period)
{
    if (period <= std::chrono::milliseconds::zero())
        return SettingsScreen::tr("Off");
    // Without any catalogue loaded (as in the tests) nothing picks the English plural form, so
    // the source texts carry both.
    if (period.count() % 60'000 == 0) {
        const int minutes = int(period.count() / 60'000);
        return minutes == 1 ? SettingsScreen::tr("%n minute", "", minutes)
                            : SettingsScreen::tr("%n minutes", "", minutes);
    }
    const int seconds = int((period.count() + 999) / 1000);
    return seconds == 1 ? SettingsScreen::tr("%n second", "", seconds) : SettingsScreen::tr("%n seconds", "", seconds);
}

// A drop-down list in the screen's colours, named for a screen reader by the sentence beside it.
QComboBox *choiceBox(const char *objectName, const QString &sentence)
{
    auto *box = new QComboBox;
    Theme::name(box, objectName, sentence);
    box->setMinimumWidth(160);
    // Fusion draws it from the palette, its own arrow included.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Button, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::ButtonText, Qt::white);
    box->setPalette(palette);
    box->setMinimumHeight(40);
    box->setStyleSheet(QStringLiteral("QComboBox { font-size: 16px; }"));
    return box;
}

// A sentence with its drop-down list beside it.
QHBoxLayout *choiceRow(const char *objectName, const QString &sentence, QComboBox *box)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(Theme::label(objectName, sentence, Theme::Text::body), 1);
    row->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}
} // namespace

SettingsScreen::SettingsScreen(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("settingsScreen"));
    ScreenScaffold scaffold(this, {.title = tr("Settings"),
                                   .back = [this] { m_context.navigator.pop(); },
                                   .maxWidth = kColumnWidth});
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(20);
    scaffold.column()->addLayout(m_sections);
    scaffold.column()->addStretch();

    addSection(tr("Recovery phrase"), buildRecoverySection());
    addSection(tr("Change password"), buildPasswordSection());
    addSection(tr("Nodes"), new NodeListSection(m_context.registry.get<WalletService>()));
    addSection(tr("Network"), new NetworkSection(m_context));
    addSection(tr("Auto-lock"), buildAutoLockSection());
    addSection(tr("Language"), buildLanguageSection());
}

SettingsScreen::~SettingsScreen()
{
    hideRecoveryPhrase();
    closePasswordForm();
}

void SettingsScreen::addSection(const QString &title, QWidget *body)
{
    auto *section = new QFrame;
    section->setObjectName(QStringLiteral("settingsSection"));
    section->setStyleSheet(
        QStringLiteral("#settingsSection { background: #111111; border: 1px solid #262626; border-radius: 16px; }"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(20, 18, 20, 20);
    layout->setSpacing(14);
    auto *heading = Theme::label("sectionTitle", title, Theme::Text::body, section);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(heading);
    layout->addWidget(body);
    m_sections->addWidget(section);
}

void SettingsScreen::hideEvent(QHideEvent *event)
{
    // Going back, or the wallet locking: nothing secret stays on a screen nobody sees.
    hideRecoveryPhrase();
    closePasswordForm();
    QWidget::hideEvent(event);
}

bool SettingsScreen::hasPasswordRecord() const
{
    return m_context.registry.get<LocalPassword>().isSet();
}

// ---- Recovery phrase

QWidget *SettingsScreen::buildRecoverySection()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("recoveryPhraseSection"));
    QVBoxLayout *layout = bodyLayout(body);
    layout->addWidget(muted("recoveryPhraseText", tr("The recovery phrase is the only way to restore your wallet. "
                                                     "It is shown after your password is checked.")));

    m_showPhraseButton = button("showPhraseButton", tr("Show recovery phrase"));
    connect(m_showPhraseButton, &QPushButton::clicked, this, &SettingsScreen::askForRecoveryPhrase);
    layout->addWidget(m_showPhraseButton, 0, Qt::AlignLeft);

    // A restored account has no password until one is chosen: nothing to check the words against.
    m_noRecordNote = new QWidget;
    QVBoxLayout *note = bodyLayout(m_noRecordNote);
    note->addWidget(Theme::label("noPasswordText", tr("Set a password first: the recovery phrase is shown only "
                                                      "after your password is checked."),
                                 Theme::Text::body));
    auto *setPassword = button("setPasswordButton", tr("Set password"), true);
    connect(setPassword, &QPushButton::clicked, this, &SettingsScreen::openPasswordForm);
    note->addWidget(setPassword, 0, Qt::AlignLeft);
    layout->addWidget(m_noRecordNote);

    m_phrasePrompt = new QWidget;
    QVBoxLayout *prompt = bodyLayout(m_phrasePrompt);
    m_phrasePasswordField = passwordField("phrasePasswordField", tr("Enter your password"));
    connect(m_phrasePasswordField, &QLineEdit::returnPressed, this, [this] { startDetached(_showRecoveryPhrase()); });
    prompt->addWidget(m_phrasePasswordField);
    m_phraseShowButton = button("phraseShowButton", tr("Show"));
    connect(m_phraseShowButton, &QPushButton::clicked, this, [this] { startDetached(_showRecoveryPhrase()); });
    auto *cancelPrompt = button("phraseCancelButton", tr("Cancel"), true);
    connect(cancelPrompt, &QPushButton::clicked, this, &SettingsScreen::hideRecoveryPhrase);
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
    m_copyPhraseButton->setIcon(Icons::icon(Icons::Kind::copy, Qt::black));
    m_copyPhraseButton->setIconSize(QSize(20, 20));
    connect(m_copyPhraseButton, &QPushButton::clicked, this, &SettingsScreen::copyRecoveryPhrase);
    auto *hide = button("hidePhraseButton", tr("Hide recovery phrase"), true);
    connect(hide, &QPushButton::clicked, this, &SettingsScreen::hideRecoveryPhrase);
    view->addWidget(buttonRow({m_copyPhraseButton, hide}));
    layout->addWidget(m_phraseView);

    m_noRecordNote->hide();
    m_phrasePrompt->hide();
    m_phraseView->hide();
    return body;
}

void SettingsScreen::askForRecoveryPhrase()
{
    const bool recorded = hasPasswordRecord();
    m_noRecordNote->setVisible(!recorded);
    m_phrasePrompt->setVisible(recorded);
    m_showPhraseButton->setVisible(!recorded);
    if (recorded)
        m_phrasePasswordField->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> SettingsScreen::_showRecoveryPhrase()
{
    if (m_checkingPhrase)
        co_return;
    // Asked afresh: a record may have gone since the screen opened.
    LocalPassword &password = m_context.registry.get<LocalPassword>();
    if (!password.isSet()) {
        askForRecoveryPhrase();
        co_return;
    }
    QPointer<SettingsScreen> self(this);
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

void SettingsScreen::hideRecoveryPhrase()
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

void SettingsScreen::copyRecoveryPhrase()
{
    m_phraseGrid->copyWords(m_context.messages);
}

// ---- Change password

QWidget *SettingsScreen::buildPasswordSection()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("changePasswordSection"));
    QVBoxLayout *layout = bodyLayout(body);
    m_changePasswordButton = button("changePasswordButton", tr("Change password"));
    connect(m_changePasswordButton, &QPushButton::clicked, this, &SettingsScreen::openPasswordForm);
    layout->addWidget(m_changePasswordButton, 0, Qt::AlignLeft);

    m_passwordForm = new QWidget;
    QVBoxLayout *form = bodyLayout(m_passwordForm);
    m_currentField = passwordField("currentPasswordField", tr("Current password"));
    m_newField = passwordField("newPasswordField", tr("New password"));
    m_repeatField = passwordField("repeatPasswordField", tr("Repeat new password"));
    for (QLineEdit *field : {m_currentField, m_newField, m_repeatField}) {
        connect(field, &QLineEdit::textChanged, this, &SettingsScreen::refreshPasswordForm);
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (m_saveButton->isEnabled())
                startDetached(_savePassword());
        });
    }
    m_currentBox = Theme::captioned("currentPasswordCaption", m_currentField);
    form->addWidget(m_currentBox);
    form->addWidget(Theme::captioned("newPasswordCaption", m_newField));
    form->addWidget(Theme::captioned("repeatPasswordCaption", m_repeatField));
    // The rule of the create-password screen, said here because the button alone cannot say it.
    form->addWidget(muted("passwordRuleText",
                          tr("At least %n characters.", "", PasswordRecord::kMinimumLength)));
    m_mismatchNote = Theme::label("passwordMismatchText", tr("The new passwords do not match."), Theme::Text::small);
    m_mismatchNote->setStyleSheet(QStringLiteral("color: #EF5350;"));
    form->addWidget(m_mismatchNote);
    m_saveButton = button("savePasswordButton", tr("Save password"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { startDetached(_savePassword()); });
    auto *cancel = button("cancelPasswordButton", tr("Cancel"), true);
    connect(cancel, &QPushButton::clicked, this, &SettingsScreen::closePasswordForm);
    form->addWidget(buttonRow({m_saveButton, cancel}));
    layout->addWidget(m_passwordForm);

    m_passwordForm->hide();
    refreshPasswordForm();
    return body;
}

void SettingsScreen::openPasswordForm()
{
    // Without a record there is no current password to give.
    const bool recorded = hasPasswordRecord();
    m_currentBox->setVisible(recorded);
    m_changePasswordButton->hide();
    m_passwordForm->show();
    refreshPasswordForm();
    (recorded ? m_currentField : m_newField)->setFocus(Qt::OtherFocusReason);
}

void SettingsScreen::refreshPasswordForm()
{
    const QString fresh = m_newField->text();
    const QString repeated = m_repeatField->text();
    m_mismatchNote->setVisible(!repeated.isEmpty() && repeated != fresh);
    m_saveButton->setEnabled(!m_savingPassword && PasswordRecord::isAcceptable(fresh) && repeated == fresh);
}

QCoro::Task<void> SettingsScreen::_savePassword()
{
    if (m_savingPassword || !m_saveButton->isEnabled())
        co_return;
    LocalPassword &password = m_context.registry.get<LocalPassword>();
    // A form opened before a record existed has no current field; one appearing since is checked.
    if (password.isSet() && m_currentBox->isHidden()) {
        openPasswordForm();
        co_return;
    }
    QPointer<SettingsScreen> self(this);
    ScreenContext &context = m_context;
    m_savingPassword = true;
    refreshPasswordForm();
    const PasswordChange outcome = co_await password.change(m_currentField->text(), m_newField->text());
    if (!self)
        co_return;
    m_savingPassword = false;
    refreshPasswordForm();
    if (outcome == PasswordChange::wrongPassword) {
        context.messages.show(tr("Incorrect password. Please try again."));
        m_currentField->setFocus(Qt::OtherFocusReason);
        m_currentField->selectAll();
        co_return;
    }
    if (outcome == PasswordChange::notStored) {
        context.messages.show(tr("The new password could not be saved. The password is unchanged."),
                              MessageBar::Kind::error);
        co_return;
    }
    closePasswordForm();
    context.messages.show(tr("Your new password is saved."), MessageBar::Kind::success);
    // Asked to set one first for the words: now they can be asked for.
    if (m_noRecordNote->isVisible())
        askForRecoveryPhrase();
}

void SettingsScreen::closePasswordForm()
{
    for (QLineEdit *field : {m_currentField, m_newField, m_repeatField})
        wipe(field);
    m_passwordForm->hide();
    m_changePasswordButton->show();
}

// ---- Auto-lock

QWidget *SettingsScreen::buildAutoLockSection()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("autoLockSection"));
    QVBoxLayout *layout = bodyLayout(body);
    const QString sentence = tr("Lock the wallet after this long without input");
    m_autoLockChoice = choiceBox("autoLockChoice", sentence);
    for (const int minutes : Settings::kAutoLockChoices)
        m_autoLockChoice->addItem(periodText(std::chrono::minutes(minutes)), minutes);
    layout->addLayout(choiceRow("autoLockText", sentence, m_autoLockChoice));

    const std::chrono::milliseconds period = m_context.idle.period();
    int index = period.count() % 60'000 == 0 ? m_autoLockChoice->findData(int(period.count() / 60'000)) : -1;
    if (m_context.registry.context().settings.autoLockFromEnvironment) {
        // The environment outranks the choice: show its period, which may be none of the choices.
        if (index < 0) {
            m_autoLockChoice->addItem(periodText(period));
            index = m_autoLockChoice->count() - 1;
        }
        m_autoLockChoice->setCurrentIndex(index);
        m_autoLockChoice->setEnabled(false);
        layout->addWidget(muted("autoLockNote", tr("Set by ORVAN_AUTO_LOCK_MINUTES in the environment.")));
    } else {
        m_autoLockChoice->setCurrentIndex(index);
        connect(m_autoLockChoice, &QComboBox::activated, this, &SettingsScreen::chooseAutoLock);
    }
    return body;
}

void SettingsScreen::chooseAutoLock(int index)
{
    const QVariant minutes = m_autoLockChoice->itemData(index);
    if (!minutes.isValid())
        return;
    m_context.idle.setPeriod(std::chrono::minutes(minutes.toInt()));
    PreferenceStore &preferences = m_context.registry.context().preferences;
    preferences.setString(PrefKey::autoLockMinutes, QString::number(minutes.toInt()));
    if (!preferences.sync())
        m_context.messages.show(tr("The auto-lock period could not be saved; it holds until the wallet closes."),
                                MessageBar::Kind::error);
}

// ---- Language

QWidget *SettingsScreen::buildLanguageSection()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("languageSection"));
    QVBoxLayout *layout = bodyLayout(body);
    const QString sentence = tr("The language of the wallet");
    m_languageChoice = choiceBox("languageChoice", sentence);
    m_languageChoice->addItem(tr("System language"), QString());
    // Each language under its own name, as the people who read it look for it.
    for (const Language::Option &option : Language::available())
        m_languageChoice->addItem(option.nativeName, option.code);
    layout->addLayout(choiceRow("languageText", sentence, m_languageChoice));

    // ORVAN_LANGUAGE outranks the choice when it names a language the wallet has.
    const int fromEnvironment = m_languageChoice->findData(Language::codeOf(qEnvironmentVariable("ORVAN_LANGUAGE")));
    if (fromEnvironment > 0) {
        m_languageChoice->setCurrentIndex(fromEnvironment);
        m_languageChoice->setEnabled(false);
        layout->addWidget(muted("languageNote", tr("Set by ORVAN_LANGUAGE in the environment.")));
    } else {
        const QString stored = Language::stored(m_context.registry.context().preferences);
        m_languageChoice->setCurrentIndex(qMax(0, m_languageChoice->findData(stored)));
        connect(m_languageChoice, &QComboBox::activated, this, &SettingsScreen::chooseLanguage);
    }
    return body;
}

void SettingsScreen::chooseLanguage(int index)
{
    PreferenceStore &preferences = m_context.registry.context().preferences;
    Language::store(preferences, m_languageChoice->itemData(index).toString());
    if (preferences.sync())
        m_context.messages.show(Language::changeNotice(), MessageBar::Kind::success);
    else
        m_context.messages.show(tr("The language could not be saved."), MessageBar::Kind::error);
}
