/*
 * A create-wallet screen holding only an untitled app bar, whose back button pops the navigator,
 * above a stretch that fills the rest.
 */
#include "screens/CreateWalletScreen.h"

#include "app/MyApp.h"
#include "app/Navigator.h"
#include "screens/widgets/AppBar.h"

#include <QVBoxLayout>

CreateWalletScreen::CreateWalletScreen(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("createWalletScreen"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new AppBar(QString(), this);
    connect(bar, &AppBar::backClicked, this, [this] { m_context.navigator.pop(); });
    layout->addWidget(bar);
    layout->addStretch();
}
