/*
 * Builds a screen's vertical layout in order: an optional AppBar, then a scroll area whose body
 * centres a width-capped content column, then an optional foot centred the same way. The scaffold
 * keeps plain pointers to these layouts and widgets; the widgets become children of the widgets
 * whose layouts hold them.
 */
#include "gui/widgets/ScreenScaffold.h"

#include "gui/widgets/AppBar.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace {
// Centres `content` in a row, letting it grow to its maximum width first.
QHBoxLayout *centringRow(QWidget *owner, QWidget *content, const QMargins &margins)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    row->addStretch(1);
    // A stretch of 1000 against 1 on each side lets the content take nearly all the width until
    // its maximum width stops it. The two stretches then split what is left evenly.
    row->addWidget(content, 1000);
    row->addStretch(1);
    return row;
}
} // namespace

QScrollArea *scrollingPage(QWidget *content, const char *objectName)
{
    auto *scroll = new QScrollArea;
    if (objectName)
        scroll->setObjectName(QLatin1String(objectName));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

ScreenScaffold::ScreenScaffold(QWidget *screen, const Options &options)
    : m_screenLayout(new QVBoxLayout(screen)),
      m_maxWidth(options.maxWidth),
      m_margins(options.margins),
      m_body(new QWidget),
      m_content(new QWidget)
{
    m_screenLayout->setContentsMargins(0, 0, 0, 0);
    m_screenLayout->setSpacing(0);
    if (!options.title.isEmpty()) {
        m_bar = new AppBar(options.title, screen);
        if (options.back)
            QObject::connect(m_bar, &AppBar::backClicked, screen, options.back);
        m_screenLayout->addWidget(m_bar);
    }
    m_content->setMaximumWidth(m_maxWidth);
    centringRow(m_body, m_content, m_margins);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_screenLayout->addWidget(scrollingPage(m_body), 1);
}

void ScreenScaffold::setHeader(QWidget *header)
{
    // Index 0 puts the header above the title bar, if one was made.
    m_screenLayout->insertWidget(0, header);
}

void ScreenScaffold::setFoot(QWidget *foot, int gap)
{
    // The foot takes over the bottom margin. The body's bottom margin drops to 0, and the foot
    // gets the side and bottom margins with gap above it. With the default margins of 24 and a gap
    // of 16, the foot sits 16 pixels under the scroll.
    QMargins above = m_margins;
    above.setBottom(0);
    m_body->layout()->setContentsMargins(above);
    auto *holder = new QWidget;
    foot->setMaximumWidth(m_maxWidth);
    QMargins below = m_margins;
    below.setTop(gap);
    centringRow(holder, foot, below);
    m_screenLayout->addWidget(holder);
}
