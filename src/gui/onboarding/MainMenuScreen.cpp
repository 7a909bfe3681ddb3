#include "gui/onboarding/MainMenuScreen.h"

#include "gui/widgets/DiagnosticsButtons.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Beyond this the column stops growing and stays centred: buttons a metre wide help nobody.
constexpr int kMaxColumnWidth = 560;

QPushButton *menuButton(const char *objectName, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    Theme::name(button, objectName, label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

MainMenuScreen::MainMenuScreen(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("mainMenuScreen"));
    ScreenScaffold scaffold(this, {.maxWidth = kMaxColumnWidth, .margins = {16, 16, 16, 16}});
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 14, 16, 14);
    auto *title = Theme::label("menuTitle", QStringLiteral("Orvan"), Theme::Text::body, bar);
    barLayout->addWidget(title);
    scaffold.setHeader(bar);
    QWidget *columnWidget = scaffold.content();
    QVBoxLayout *column = scaffold.column();
    column->addStretch();

    auto *logo = new ImageView(QLatin1String(kLogo), QSize(160, 160), columnWidget);
    logo->setObjectName(QStringLiteral("menuLogo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(32);
    auto *welcome = Theme::label("welcomeText", tr("Welcome to Orvan"), Theme::Text::headline, columnWidget);
    welcome->setAlignment(Qt::AlignCenter);
    column->addWidget(welcome);
    column->addSpacing(16);
    auto *tagline = Theme::label("taglineText", tr("Your secure gateway to the decentralized web"),
                                 Theme::Text::body, columnWidget);
    tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(tagline);
    column->addSpacing(32);

    auto *create = menuButton("createWalletButton", tr("Create a New Wallet"), columnWidget);
    connect(create, &QPushButton::clicked, this, &MainMenuScreen::openCreateWallet);
    column->addWidget(create);
    column->addSpacing(16);
    auto *load = menuButton("loadWalletButton", tr("Load Existing Wallet"), columnWidget);
    connect(load, &QPushButton::clicked, this, &MainMenuScreen::openLoadWallet);
    column->addWidget(load);
    column->addSpacing(16);
    // Before the first request, so that even it can go through a proxy.
    auto *network = menuButton("networkSettingsButton", tr("Network settings"), columnWidget);
    connect(network, &QPushButton::clicked, this, &MainMenuScreen::openNetworkSettings);
    column->addWidget(network);
    column->addSpacing(16);
    auto *exit = menuButton("exitButton", tr("Exit"), columnWidget);
    connect(exit, &QPushButton::clicked, this, &MainMenuScreen::exit);
    column->addWidget(exit);
    column->addSpacing(24);
    // For asking for help before any account exists (a node or proxy that does not answer).
    auto *diagnostics = new DiagnosticsButtons(true, columnWidget);
    for (QPushButton *button : {diagnostics->copyButton(), diagnostics->saveButton()})
        button->setProperty("shape", QStringLiteral("link"));
    column->addWidget(diagnostics);
    column->addStretch();
}

void MainMenuScreen::exit()
{
    // With an older menu beneath, Exit uncovers it. As the only screen it would leave an
    // empty window with no way on, so it ends the application instead.
    if (m_context.navigator.depth() > 1)
        m_context.navigator.pop();
    else
        window()->close();
}
