/*
 * Builds the proxy part of the settings. A combo box picks no proxy, SOCKS5 or one of two Tor
 * ports, and a form under it takes the SOCKS5 host, port, user and password. The constructor fills
 * both from the stored ProxyChoice. When proxyFromEnvironment is non-empty it disables them and
 * never wires the combo box. choose() applies a non-SOCKS5 pick at once to the shared HTTP client
 * and the preferences. The SOCKS5 pick waits for _applySocks(), run from the button or Return in
 * any field, which also writes or removes the password in the credential store.
 */
#include "gui/settings/NetworkSection.h"

#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/settings/SettingsControls.h"
#include "gui/widgets/Theme.h"
#include "platform/Async.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "platform/ProxySetting.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Makes a line edit whose hint goes both to Theme::name and to the placeholder, then styles it as
// a form field.
QLineEdit *field(const char *objectName, const QString &hint)
{
    auto *result = new QLineEdit;
    Theme::name(result, objectName, hint);
    result->setPlaceholderText(hint);
    Theme::formField(result);
    return result;
}

// Small explanatory label; word wrap lets a long translated sentence break instead of widening the
// section.
QLabel *note(const char *objectName, const QString &text)
{
    auto *label = Theme::label(objectName, text, Theme::Text::small);
    label->setWordWrap(true);
    return label;
}
} // namespace

NetworkSection::NetworkSection(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("networkSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(note("proxyText", tr("Every request of the wallet (nodes, key service, phrase service) goes "
                                           "through the proxy chosen here, and the proxy looks up the server "
                                           "names. While the proxy cannot be reached, nothing is sent.")));

    // The one sentence serves as the hint given to Theme::name for the combo box and as the
    // visible label above it.
    const QString sentence = tr("Send the wallet's requests through");
    m_choice = new QComboBox;
    Theme::name(m_choice, "proxyChoice", sentence);
    SettingsControls::fieldColours(m_choice);
    m_choice->setMinimumHeight(40);
    // Each item carries its Choice value as data, so choose() and findData() go by value, not by
    // position in the list.
    m_choice->addItem(tr("No proxy"), int(none));
    m_choice->addItem(tr("SOCKS5 proxy"), int(socks5));
    m_choice->addItem(tr("Tor (port %1)").arg(ProxyChoice::kTorPort), int(tor));
    m_choice->addItem(tr("Tor Browser (port %1)").arg(ProxyChoice::kTorBrowserPort), int(torBrowser));
    layout->addWidget(Theme::label("proxyChoiceText", sentence, Theme::Text::body));
    layout->addWidget(m_choice);

    m_socksForm = new QWidget;
    auto *form = new QVBoxLayout(m_socksForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    m_hostField = field("proxyHostField", tr("Proxy host"));
    m_portField = field("proxyPortField", tr("Proxy port"));
    // The validator limits typing to 1..65535, but an empty or partial text can still be left in
    // the field, so _applySocks() checks the number again.
    m_portField->setValidator(new QIntValidator(1, 65535, m_portField));
    m_userField = field("proxyUserField", tr("User name (optional)"));
    m_passwordField = field("proxyPasswordField", tr("Password (optional)"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    // Every field gets its caption and applies the SOCKS5 form on Return, the same as the button
    // below.
    for (auto [name, edit] : {std::pair{"proxyHostCaption", m_hostField}, std::pair{"proxyPortCaption", m_portField},
                              std::pair{"proxyUserCaption", m_userField},
                              std::pair{"proxyPasswordCaption", m_passwordField}}) {
        form->addWidget(Theme::captioned(name, edit));
        // startDetached runs the coroutine without waiting; a second start while one is pending
        // returns at the m_applying check.
        connect(edit, &QLineEdit::returnPressed, this, [this] { startDetached(_applySocks()); });
    }
    m_applyButton = new QPushButton(tr("Use this proxy"));
    Theme::name(m_applyButton, "proxyApplyButton", m_applyButton->text());
    m_applyButton->setCursor(Qt::PointingHandCursor);
    m_applyButton->setProperty("shape", QStringLiteral("small"));
    connect(m_applyButton, &QPushButton::clicked, this, [this] { startDetached(_applySocks()); });
    form->addWidget(m_applyButton, 0, Qt::AlignLeft);
    layout->addWidget(m_socksForm);

    m_torNote = note("torNote", tr("Tor does not reach services on this computer, such as the devnet: with Tor "
                                   "chosen, requests to them fail."));
    layout->addWidget(m_torNote);

    // The stored record decides the shown item: SOCKS5 fills the form, and a Tor record shows Tor
    // Browser only when its port equals kTorBrowserPort, any other Tor port showing as plain Tor.
    const AppContext &app = m_context.registry.context();
    const ProxyChoice stored = ProxyChoice::stored(app.preferences);
    int shown = none;
    if (stored.kind == ProxyChoice::Kind::socks5) {
        shown = socks5;
        m_hostField->setText(stored.host);
        // A stored port of 0 or less leaves the field empty rather than showing an invalid number.
        m_portField->setText(stored.port > 0 ? QString::number(stored.port) : QString());
        // The password is never put back into its field; _applySocks() reuses the client's current
        // one when the field is left empty for the same user.
        m_userField->setText(stored.user);
    } else if (stored.kind == ProxyChoice::Kind::tor) {
        shown = stored.port == ProxyChoice::kTorBrowserPort ? torBrowser : tor;
    }
    // Any other stored kind leaves shown at none, so the no-proxy item is selected.
    m_choice->setCurrentIndex(m_choice->findData(shown));
    m_socksForm->setVisible(shown == socks5);

    if (!app.settings.proxyFromEnvironment.isEmpty()) {
        // ORVAN_PROXY outranks the choice; its value may hold a password, so it is not shown.
        m_choice->setEnabled(false);
        m_socksForm->setEnabled(false);
        layout->addWidget(note("proxyNote", tr("Set by ORVAN_PROXY in the environment.")));
    } else {
        // activated fires only on a user pick, so setting the index above applies nothing.
        connect(m_choice, &QComboBox::activated, this, &NetworkSection::choose);
    }
}

// Leaving the section drops any typed proxy password from the field; an applied one stays with the
// HTTP client.
void NetworkSection::hideEvent(QHideEvent *event)
{
    m_passwordField->setText(QString());
    QWidget::hideEvent(event);
}

void NetworkSection::choose(int index)
{
    // For SOCKS5 only the form is shown and focused; nothing changes until _applySocks() runs.
    const int choice = m_choice->itemData(index).toInt();
    m_socksForm->setVisible(choice == socks5);
    if (choice == socks5) {
        // Applied once its address is given.
        m_hostField->setFocus(Qt::OtherFocusReason);
        return;
    }
    // For the no-proxy item chosen stays as default-constructed; the Tor items set kind tor and
    // the port of the picked item.
    ProxyChoice chosen;
    if (choice == tor || choice == torBrowser) {
        chosen.kind = ProxyChoice::Kind::tor;
        chosen.port = choice == tor ? ProxyChoice::kTorPort : ProxyChoice::kTorBrowserPort;
    }
    const AppContext &app = m_context.registry.context();
    // The client takes the proxy before the preference is stored, so even when sync() fails the
    // choice holds for this run, as the error says.
    app.http.setProxy(chosen.proxy());
    chosen.store(app.preferences);
    if (!app.preferences.sync())
        m_context.messages.show(tr("The proxy choice could not be saved; it holds until the wallet closes."),
                                MessageBar::Kind::error);
    else if (chosen.kind == ProxyChoice::Kind::none)
        m_context.messages.show(tr("Requests now go straight to the servers."), MessageBar::Kind::success);
    else
        m_context.messages.show(tr("Requests now go through %1.").arg(chosen.proxy().address()),
                                MessageBar::Kind::success);
}

// Checks the form, applies the SOCKS5 proxy to the client and preferences, then keeps the password
// in the credential store and shows one message for the outcome. Example: host " proxy.lan " and
// port "1080" give host "proxy.lan" and port 1080; an empty host or port "0" stops at the error
// before anything changes.
QCoro::Task<void> NetworkSection::_applySocks()
{
    // A disabled combo box means the environment proxy rules, so Return in a field cannot override
    // it.
    if (m_applying || !m_choice->isEnabled())
        co_return;
    const QString host = m_hostField->text().trimmed();
    bool ok = false;
    // toInt leaves ok false for empty or non-numeric text, which the check below catches along
    // with the range.
    const int port = m_portField->text().trimmed().toInt(&ok);
    if (host.isEmpty() || !ok || port < 1 || port > 65535) {
        m_context.messages.show(tr("Enter the proxy's host and a port from 1 to 65535."), MessageBar::Kind::error);
        co_return;
    }
    const AppContext &app = m_context.registry.context();
    ProxyChoice chosen{ProxyChoice::Kind::socks5, host, port, m_userField->text().trimmed()};
    QString password = m_passwordField->text();
    // An empty field keeps the password already given for the same user.
    if (password.isEmpty() && !chosen.user.isEmpty() && chosen.user == app.http.proxy().user)
        password = app.http.proxy().password;
    // The password goes only into the Proxy given to the client and into the credential store;
    // chosen.store() is given none.
    const Proxy proxy = chosen.proxy(password);
    app.http.setProxy(proxy);
    chosen.store(app.preferences);
    const bool saved = app.preferences.sync();
    // The field is emptied before the await, so the typed password does not stay shown while the
    // keyring works.
    m_passwordField->setText(QString());

    m_applying = true;
    // The widget may be destroyed during the await: self tells whether its members still exist,
    // and context, a copy of the m_context reference, lets the message be shown either way.
    QPointer<NetworkSection> self(this);
    ScreenContext &context = m_context;
    QString failure;
    try {
        // An empty password removes any kept one, so a proxy without credentials leaves no old
        // password in the store.
        if (proxy.password.isEmpty())
            co_await app.credentials.remove(PrefKey::proxyPassword);
        else
            co_await app.credentials.write(PrefKey::proxyPassword, proxy.password);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // With the widget gone m_applying is left alone; the messages below use only context.
    if (self)
        m_applying = false;
    // A keyring failure is reported ahead of a failed preference sync; success is shown only when
    // both worked.
    if (!failure.isEmpty())
        context.messages.show(tr("The proxy password could not be kept in the keyring; it holds until the wallet "
                                 "closes. %1").arg(failure),
                              MessageBar::Kind::error);
    else if (!saved)
        context.messages.show(tr("The proxy choice could not be saved; it holds until the wallet closes."),
                              MessageBar::Kind::error);
    else
        context.messages.show(tr("Requests now go through %1.").arg(proxy.address()), MessageBar::Kind::success);
}
