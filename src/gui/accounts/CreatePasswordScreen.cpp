/*
 * Builds a form with a password field, an acknowledgement check box and a create button, and turns
 * the user's choice into a new wallet. Three flags, m_passwordValid, m_acknowledged and m_busy,
 * are the screen's whole state, and refresh() recomputes the button from them after every change.
 * A click starts _createWalletAndNavigate detached: it awaits CreateWalletCubit::createWallet
 * under a modal spinner, then emits openWallet on success or re-enables the form and shows an
 * error. The destructor blanks the typed password from both the field and the kept copy.
 */
#include "gui/accounts/CreatePasswordScreen.h"

#include "accounts/CreateWalletCubit.h"
#include "gui/widgets/FilledCheckBox.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/ModalSpinner.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "platform/AppError.h"
#include "platform/Async.h"
#include "services/PasswordRecord.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Beyond this the form stops growing and stands in the middle; inside it, all is left-aligned.
constexpr int kMaxFormWidth = 560;
} // namespace

// The widgets are created without a parent and are placed into the scaffold's layout below. The
// closing refresh() leaves the button disabled, because all three flags start false.
CreatePasswordScreen::CreatePasswordScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_passwordField(new QLineEdit),
      m_acknowledgeBox(new FilledCheckBox),
      m_createButton(new QPushButton(tr("CREATE WALLET")))
{
    setObjectName(QStringLiteral("createPasswordScreen"));
    // The scaffold caps the form at kMaxFormWidth with 16-pixel margins all round. content() is
    // the parent for the labels, and column() is the layout the rows are stacked in.
    ScreenScaffold scaffold(this, {.maxWidth = kMaxFormWidth, .margins = {16, 16, 16, 16}});
    QWidget *form = scaffold.content();
    QVBoxLayout *column = scaffold.column();

    column->addWidget(Theme::label("createPasswordTitle", tr("Create password"), Theme::Text::headline, form));
    column->addSpacing(8);
    auto *subtitle = Theme::label("createPasswordSubtitle", tr("This unlocks your Orvan wallet only on this device"),
                                  Theme::Text::body, form);
    Theme::tone(subtitle, "grey");
    column->addWidget(subtitle);
    column->addSpacing(32);

    Theme::name(m_passwordField, "newPasswordField", tr("Password"));
    m_passwordField->setPlaceholderText(tr("Password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    QLineEdit *field = m_passwordField;
    // The lambda captures only the field, not the screen, and sets the placeholder colour from the
    // theme's grey token.
    Theme::follow(field, [field] {
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, Theme::color(Theme::Token::textGrey));
        field->setPalette(palette);
    });
    connect(m_passwordField, &QLineEdit::textChanged, this, &CreatePasswordScreen::_validatePassword);
    column->addWidget(m_passwordField);
    column->addSpacing(16);

    const QString acknowledgement = tr("I understand that Orvan cannot recover this password for me.");
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    Theme::name(m_acknowledgeBox, "acknowledgeBox", acknowledgement);
    // m_acknowledged mirrors the box, so refresh() can decide the button without querying the
    // widget.
    connect(m_acknowledgeBox, &QCheckBox::toggled, this, [this](bool checked) {
        m_acknowledged = checked;
        refresh();
    });
    auto *sentence = Theme::label("acknowledgeText", acknowledgement, Theme::Text::body, form);
    Theme::tone(sentence, "grey");
    sentence->setCursor(Qt::PointingHandCursor);
    toggleOnClick(sentence, m_acknowledgeBox);
    row->addWidget(m_acknowledgeBox, 0, Qt::AlignTop);
    row->addWidget(sentence, 1);
    column->addLayout(row);
    column->addStretch();

    Theme::name(m_createButton, "createWalletButton", tr("CREATE WALLET"));
    m_createButton->setFixedHeight(50);
    m_createButton->setCursor(Qt::PointingHandCursor);
    // The coroutine runs detached, so the slot returns at once. A second click while one is
    // running is dropped by the guard at its start.
    connect(m_createButton, &QPushButton::clicked, this, [this] { startDetached(_createWalletAndNavigate()); });
    scaffold.setFoot(m_createButton);

    refresh();
}

CreatePasswordScreen::~CreatePasswordScreen()
{
    // setText, unlike clear, also drops the field's undo history.
    m_passwordField->setText(QString());
    // The copy kept for the button goes as well, so no typed password outlives the screen.
    m_password.clear();
}

void CreatePasswordScreen::_validatePassword(const QString &text)
{
    // Every edit is kept and re-checked with PasswordRecord::isAcceptable, and the button follows
    // at once.
    m_password = text;
    m_passwordValid = PasswordRecord::isAcceptable(text);
    refresh();
}

void CreatePasswordScreen::refresh()
{
    // Example: a valid password and a ticked box while a creation is running still leave the
    // button disabled.
    m_createButton->setEnabled(m_passwordValid && m_acknowledged && !m_busy);
}

QCoro::Task<void> CreatePasswordScreen::_createWalletAndNavigate()
{
    // These are the button's own conditions, repeated so that a click that reaches here while
    // busy, or after the input changed, does nothing.
    if (!m_passwordValid || !m_acknowledged || m_busy)
        co_return;
    m_busy = true;
    refresh();
    // The context reference and a copy of the password are taken into the coroutine frame before
    // the await. After it, members are touched only if self is still alive.
    QPointer<CreatePasswordScreen> self(this);
    ScreenContext &context = m_context;
    const QString password = m_password;
    // The spinner's parent is this screen. If the screen is destroyed it goes too, the QPointer
    // becomes null, and the later delete does nothing.
    QPointer<ModalSpinner> dialog = new ModalSpinner(this);
    CreateWalletCubit &cubit = context.registry.get<CreateWalletCubit>();
    // The record is hashed off this thread, once, and stored by the account's holder.
    co_await cubit.createWallet(password);
    if (!self)
        co_return;
    delete dialog;
    // On success m_busy stays true, so the button stays off while the wallet takes over. Only a
    // failure clears it and re-enables the form.
    if (cubit.state() == CreateWalletState::success) {
        emit openWallet();
    } else {
        m_busy = false;
        refresh();
        context.messages.show(tr("Failed to create wallet. Please try again."), MessageBar::Kind::error);
    }
}

QWidget *CreatePasswordScreen::firstField() const
{
    // The password field is the widget handed out through the FirstField interface.
    return m_passwordField;
}
