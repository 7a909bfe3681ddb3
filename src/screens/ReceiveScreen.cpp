/*
 * Builds the receive screen: an app bar titled for receiving, whose back button pops the
 * navigator, above a stretch that fills the rest of the screen.
 */
#include "screens/ReceiveScreen.h"

#include "app/MyApp.h"
#include "app/Navigator.h"
#include "app/Theme.h"
#include "screens/widgets/AppBar.h"

#include <QVBoxLayout>

ReceiveScreen::ReceiveScreen(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("receiveScreen"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new AppBar(tr("Receive Orvantis"), this);
    connect(bar, &AppBar::backClicked, this, [this] { m_context.navigator.pop(); });
    layout->addWidget(bar);
    layout->addStretch();
}
