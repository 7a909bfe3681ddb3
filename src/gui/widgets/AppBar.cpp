#include "gui/widgets/AppBar.h"

#include "gui/app/Theme.h"
#include "gui/widgets/Icons.h"

#include <QHBoxLayout>
#include <QToolButton>

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent),
      m_back(Theme::iconButton("backButton", tr("Back"),
                               Icons::icon(Icons::Kind::back, QColor(QLatin1String(Theme::kPrimary))), 24, this))
{
    setObjectName(QStringLiteral("appBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 16, 8);
    connect(m_back, &QToolButton::clicked, this, &AppBar::backClicked);
    auto *heading = Theme::label("appBarTitle", title, Theme::Text::body, this);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(m_back);
    layout->addSpacing(8);
    layout->addWidget(heading, 1);
}
