#include "gui/onboarding/OnboardingScreen.h"

#include "gui/onboarding/MainMenuScreen.h"
#include "gui/onboarding/OnboardingPage.h"
#include "gui/widgets/PageSwiper.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "platform/PreferenceStore.h"

#include <QHBoxLayout>
#include <QPushButton>

// The texts are shown exactly as written.
const std::array<OnboardingScreen::Page, 3> OnboardingScreen::kPages{{
    {QT_TR_NOOP("Welcome to Orvantis!"),
     QT_TR_NOOP("Trusted by millions, Orvantis Wallets is a secure wallet making the world of web3 accessible to all."),
     ":/assets/coin.png"},
    {QT_TR_NOOP("Manage your digital assets"), QT_TR_NOOP("Store, spend and send digital assets ."),
     ":/assets/wallet.png"},
    {QT_TR_NOOP("Your gateway to web3"),
     QT_TR_NOOP("Login with Orvantis and make transactions to invest, earn, play games, sell and more!"),
     ":/assets/gateway.png"},
}};

namespace {
// Slow at both ends, like a page being turned by hand.
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
} // namespace

OnboardingScreen::OnboardingScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_pages(new PageSwiper(this)), m_nextButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("onboardingScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pages->setAccessibleName(tr("Introduction"));
    for (const Page &page : kPages)
        m_pages->addPage(new OnboardingPage(tr(page.title), tr(page.description), QLatin1String(page.image)));
    connect(m_pages, &PageSwiper::pageSettled, this, &OnboardingScreen::showPage);
    layout->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(24, 16, 24, 24);
    auto *skip = new QPushButton(tr("Skip"), this);
    Theme::name(skip, "skipButton", tr("Skip"));
    skip->setCursor(Qt::PointingHandCursor);
    connect(skip, &QPushButton::clicked, this, &OnboardingScreen::openMainMenu);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_nextButton->setCursor(Qt::PointingHandCursor);
    connect(m_nextButton, &QPushButton::clicked, this, &OnboardingScreen::next);
    bottom->addWidget(skip);
    bottom->addStretch();
    bottom->addWidget(m_nextButton);
    layout->addLayout(bottom);
    // Tab follows the eye: the pages, then Skip at the left, then the button at the right.
    setTabOrder(m_pages, skip);
    setTabOrder(skip, m_nextButton);

    showPage(0);
    _checkAccountCreationStatus();
}

void OnboardingScreen::_checkAccountCreationStatus()
{
    // Only an absent or false flag leads here; a set flag changes nothing either: the
    // introduction still leads to the menu.
    (void)m_context.registry.context().preferences.boolean(PrefKey::accountCreated);
}

void OnboardingScreen::showPage(int index)
{
    m_currentIndex = index;
    const bool last = index == int(kPages.size()) - 1;
    const QString label = last ? tr("Get Started") : tr("Next");
    m_nextButton->setText(label);
    m_nextButton->setAccessibleName(label);
    m_pages->setAccessibleDescription(tr("Page %1 of %2").arg(index + 1).arg(kPages.size()));
}

void OnboardingScreen::next()
{
    if (m_currentIndex == int(kPages.size()) - 1)
        openMainMenu();
    else
        // A press while the pages still move goes one further than where they are heading.
        m_pages->animateToPage(m_pages->targetPage() + 1, 300, easeInOut());
}

void OnboardingScreen::openMainMenu()
{
    m_context.navigator.pushReplacement(new MainMenuScreen(m_context));
}
