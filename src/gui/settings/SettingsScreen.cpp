/*
 * Lays out the settings screen: a scaffold whose back action pops the navigator, then a column
 * capped at kColumnWidth holding each section in a framed block under its heading. The recovery
 * and password sections are wired together before they are added. This lets the recovery section
 * send the user to set a password and continue once it is saved. Sections appear in the order of
 * the addSection calls.
 */
#include "gui/settings/SettingsScreen.h"

#include "gui/settings/AutoLockSection.h"
#include "gui/settings/DiagnosticsSection.h"
#include "gui/settings/LanguageSection.h"
#include "gui/settings/NetworkSection.h"
#include "gui/settings/NodeListSection.h"
#include "gui/settings/PasswordSection.h"
#include "gui/settings/RecoverySection.h"
#include "gui/settings/ThemeSection.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "services/WalletService.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The widest the column of sections grows, handed to the scaffold as maxWidth.
constexpr int kColumnWidth = 720;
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
    // The trailing stretch keeps the sections at the top when the window is taller than they are.
    scaffold.column()->addStretch();

    auto *recovery = new RecoverySection(m_context);
    auto *password = new PasswordSection(m_context);
    // A restored account has no password to check the words against: the recovery section sends
    // the user to set one, and asks for it once it is saved.
    connect(recovery, &RecoverySection::passwordWanted, password, &PasswordSection::openForm);
    connect(password, &PasswordSection::saved, recovery, &RecoverySection::passwordSet);

    addSection(tr("Recovery phrase"), recovery);
    addSection(tr("Change password"), password);
    // Unlike the other sections, the node list takes the wallet service itself rather than the
    // whole context.
    addSection(tr("Nodes"), new NodeListSection(m_context.registry.get<WalletService>()));
    addSection(tr("Network"), new NetworkSection(m_context));
    addSection(tr("Auto-lock"), new AutoLockSection(m_context));
    addSection(tr("Language"), new LanguageSection(m_context));
    addSection(tr("Theme"), new ThemeSection(m_context));
    addSection(tr("Diagnostics"), new DiagnosticsSection);
}

void SettingsScreen::addSection(const QString &title, QWidget *body)
{
    // Every section gets a frame with the same object name, so each block is drawn alike; the
    // margins pad the heading and body inside it.
    auto *section = new QFrame;
    section->setObjectName(QStringLiteral("settingsSection"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(20, 18, 20, 20);
    layout->setSpacing(14);
    auto *heading = Theme::label("sectionTitle", title, Theme::Text::body, section);
    // These dynamic properties let the stylesheet set the heading apart from body text.
    heading->setProperty("strong", true);
    heading->setProperty("textSize", QStringLiteral("section"));
    layout->addWidget(heading);
    layout->addWidget(body);
    // The frame's layout takes the body, and adding the frame to m_sections places it under this
    // screen.
    m_sections->addWidget(section);
}
