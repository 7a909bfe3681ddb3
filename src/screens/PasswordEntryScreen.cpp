/*
 * A password-entry screen showing a centred welcome-back headline, held in the vertical middle by
 * two stretches, inside 32-pixel margins.
 */
#include "screens/PasswordEntryScreen.h"

#include "app/MyApp.h"
#include "app/Theme.h"

#include <QVBoxLayout>

PasswordEntryScreen::PasswordEntryScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("passwordEntryScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = Theme::label("passwordTitle", tr("Welcome back"), Theme::Text::headline, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addStretch();
    layout->setContentsMargins(32, 32, 32, 32);
}
