/*
 * Puts a NetworkSection in a scaffold titled Network settings, at most 720 wide, whose back action
 * pops the navigator; the stretch under it keeps the section at the top of the column.
 */
#include "gui/settings/NetworkSettingsScreen.h"

#include "gui/settings/NetworkSection.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"

#include <QVBoxLayout>

NetworkSettingsScreen::NetworkSettingsScreen(ScreenContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("networkSettingsScreen"));
    ScreenScaffold scaffold(this, {.title = tr("Network settings"),
                                   .back = [&context] { context.navigator.pop(); },
                                   .maxWidth = 720});
    scaffold.column()->addWidget(new NetworkSection(context));
    scaffold.column()->addStretch();
}
