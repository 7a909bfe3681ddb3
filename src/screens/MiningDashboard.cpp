/*
 * Builds the mining dashboard as an app bar with the translated title, whose back button pops the
 * navigator, above a stretch that fills the rest.
 */
#include "screens/MiningDashboard.h"

#include "app/MyApp.h"
#include "app/Navigator.h"
#include "app/Theme.h"
#include "screens/widgets/AppBar.h"

#include <QVBoxLayout>

MiningDashboard::MiningDashboard(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("miningDashboard"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new AppBar(tr("Mining Dashboard"), this);
    connect(bar, &AppBar::backClicked, this, [this] { m_context.navigator.pop(); });
    layout->addWidget(bar);
    layout->addStretch();
}
