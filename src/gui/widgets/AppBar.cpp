/*
 * Builds a screen's top bar from a back button and a title, and binds Escape and Alt+Left to that
 * button, so a click and both keys all end in backClicked.
 */
#include "gui/widgets/AppBar.h"

#include "gui/widgets/Icons.h"
#include "gui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>

void pressOnBackKeys(QWidget *owner, QAbstractButton *back)
{
    // Only the screen on top answers: the shortcuts of a hidden widget sleep.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, owner);
        // The lambda's context is the button, so the connection goes when the button goes; a
        // disabled button ignores the keys as it ignores clicks.
        QObject::connect(shortcut, &QShortcut::activated, back, [back] {
            if (back->isEnabled())
                back->click();
        });
    }
}

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent),
      m_back(Theme::iconButton("backButton", tr("Back"),
                               Icons::icon(Icons::Kind::back, Theme::Token::primary), 24, this))
{
    setObjectName(QStringLiteral("appBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 16, 8);
    connect(m_back, &QToolButton::clicked, this, &AppBar::backClicked);
    pressOnBackKeys(this, m_back);
    auto *heading = Theme::label("appBarTitle", title, Theme::Text::body, this);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(m_back);
    layout->addSpacing(8);
    // Stretch 1 gives the title all the spare width, keeping the arrow at its own size on the
    // left.
    layout->addWidget(heading, 1);
}
