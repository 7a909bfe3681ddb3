/*
 * Builds the introduction screen: a centred headline and a smaller description sit between two
 * stretches, which hold the pair in the vertical middle inside 32-pixel margins.
 */
#include "screens/OnboardingScreen.h"

#include "app/MyApp.h"
#include "app/Theme.h"

#include <QVBoxLayout>

OnboardingScreen::OnboardingScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("onboardingScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = Theme::label("onboardingTitle", tr("Welcome to Orvantis!"), Theme::Text::headline, this);
    title->setAlignment(Qt::AlignCenter);
    auto *description = Theme::label(
        "onboardingDescription",
        tr("Trusted by millions, Orvantis Wallets is a secure wallet making the world of web3 accessible to all."),
        Theme::Text::small, this);
    description->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // Sixteen pixels separate the headline from the description, and the two stretches share the
    // height that remains.
    layout->addSpacing(16);
    layout->addWidget(description);
    layout->addStretch();
    layout->setContentsMargins(32, 32, 32, 32);
}
