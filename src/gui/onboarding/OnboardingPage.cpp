/*
 * Lays out one introduction page as a centred vertical column: a 280-pixel square image, the
 * headline, then the description in the muted tone. Stretches above and below keep the group in
 * the vertical middle at any page height.
 */
#include "gui/onboarding/OnboardingPage.h"

#include "gui/widgets/ImageView.h"
#include "gui/widgets/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

OnboardingPage::OnboardingPage(const QString &title, const QString &description, const QString &image,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(0);
    layout->addStretch();
    auto *picture = new ImageView(image, QSize(280, 280), this);
    picture->setObjectName(QStringLiteral("pageImage"));
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(32);
    auto *heading = Theme::label("pageTitle", title, Theme::Text::headline, this);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addSpacing(16);
    auto *text = Theme::label("pageDescription", description, Theme::Text::body, this);
    text->setAlignment(Qt::AlignCenter);
    Theme::tone(text, "muted");
    auto *inset = new QHBoxLayout;
    // The 32-pixel side insets keep the description narrower than the page, so its wrapped lines
    // stay away from the edges.
    inset->setContentsMargins(32, 0, 32, 0);
    inset->addWidget(text);
    layout->addLayout(inset);
    layout->addStretch();
}
