/*
 * Builds the terminal frame from top to bottom: a header with three coloured dots, the title and
 * the Copy all and Clear buttons, a row for the tunnel URL, and a TerminalView that takes the rest
 * of the height. The panel owns the TerminalModel that feeds the view. Clicks go out unchanged as
 * the panel's own signals. setLines passes the whole log to the model, and setUrl shows or hides
 * the URL row.
 */
#include "gui/mining/TerminalPanel.h"

#include "gui/mining/MiningStyle.h"
#include "gui/mining/TerminalModel.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using MiningStyle::Glyph;

TerminalPanel::TerminalPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("terminalPanel"));
    setMinimumHeight(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("terminalHeader"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 6, 8, 6);
    headerLayout->setSpacing(8);
    // The dots are only decoration, drawn in the order red, amber, green, and nothing is connected
    // to them.
    for (const Theme::Token color : {Theme::Token::trafficRed, Theme::Token::trafficAmber, Theme::Token::trafficGreen})
        headerLayout->addWidget(Theme::dot(color));
    headerLayout->addSpacing(8);
    auto *title = Theme::label("terminalTitle", tr("Terminal Output"), Theme::Text::body);
    title->setWordWrap(false);
    // The stretch factor of 1 lets the title take the spare width, which pushes both buttons to
    // the right edge.
    headerLayout->addWidget(title, 1);
    auto *copyAll = Theme::roundedIconButton("copyAllButton", tr("Copy all"), Icons::icon(Icons::Kind::copy, Theme::Token::text, 20));
    // The click is connected straight to a signal, so the panel re-emits it and does nothing else
    // with it.
    connect(copyAll, &QToolButton::clicked, this, &TerminalPanel::copyAllClicked);
    headerLayout->addWidget(copyAll);
    auto *clear = Theme::roundedIconButton("clearTerminalButton", tr("Clear terminal"),
                                           MiningStyle::icon(Glyph::clear, Theme::Token::text, 20));
    connect(clear, &QToolButton::clicked, this, &TerminalPanel::clearClicked);
    headerLayout->addWidget(clear);
    layout->addWidget(header);

    auto *urlRow = new QFrame;
    // The row is kept, not just the label, so that setUrl hides the link icon and the Copy URL
    // button together with the text.
    m_urlRow = urlRow;
    urlRow->setObjectName(QStringLiteral("urlRow"));
    auto *urlLayout = new QHBoxLayout(urlRow);
    urlLayout->setContentsMargins(14, 4, 8, 4);
    urlLayout->setSpacing(8);
    urlLayout->addWidget(Theme::iconLabel(MiningStyle::icon(Glyph::link, Theme::Token::signalInfo, 18), 18));
    m_url = new QLabel;
    m_url->setObjectName(QStringLiteral("tunnelUrl"));
    m_url->setFont(MiningStyle::terminalFont(13));
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Plain text means a URL holding markup characters is shown as typed and not rendered as rich
    // text.
    m_url->setTextFormat(Qt::PlainText);
    m_url->setWordWrap(true);
    urlLayout->addWidget(m_url, 1);
    auto *copyUrl =
        Theme::roundedIconButton("copyUrlButton", tr("Copy URL"), Icons::icon(Icons::Kind::copy, Theme::Token::signalInfo, 18));
    connect(copyUrl, &QToolButton::clicked, this, &TerminalPanel::copyUrlClicked);
    urlLayout->addWidget(copyUrl);
    layout->addWidget(urlRow);

    m_view = new TerminalView;
    m_view->setObjectName(QStringLiteral("terminalList"));
    m_view->setAccessibleName(tr("Terminal Output"));
    m_view->setFrameShape(QFrame::NoFrame);
    // With the viewport left unfilled, the panel's background shows behind the rows.
    m_view->viewport()->setAutoFillBackground(false);
    // Stretch 1 gives the list all the height left after the header and the URL row.
    layout->addWidget(m_view, 1);
    // Made after the view is a child, so it outlives the view on the way out.
    m_model = new TerminalModel(this);
    m_view->setModel(m_model);
}

void TerminalPanel::setLines(const QStringList &lines)
{
    // The whole list is passed each time; the model works out which lines to drop at the top and
    // which to add at the bottom.
    m_model->setLines(lines);
}

void TerminalPanel::setUrl(const std::optional<QString> &url)
{
    // Only an empty optional hides the row; an engaged optional holding an empty string still
    // shows it.
    m_urlRow->setVisible(url.has_value());
    // When there is no URL, the label and its accessible name are cleared, so no old URL remains
    // for copying or for screen readers.
    m_url->setText(url.value_or(QString()));
    m_url->setAccessibleName(url.value_or(QString()));
}
