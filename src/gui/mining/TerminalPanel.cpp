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
    setStyleSheet(QStringLiteral("#terminalPanel { background: #0A0A0A; border: 1px solid #262626; border-radius: 14px; }"));
    setMinimumHeight(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("terminalHeader"));
    header->setStyleSheet(QStringLiteral("#terminalHeader { background: #161616; border-top-left-radius: 13px;"
                                         " border-top-right-radius: 13px; border-bottom: 1px solid #262626; }"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 6, 8, 6);
    headerLayout->setSpacing(8);
    for (const QColor &color : {QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)})
        headerLayout->addWidget(Theme::dot(color));
    headerLayout->addSpacing(8);
    auto *title = Theme::label("terminalTitle", tr("Terminal Output"), Theme::Text::body);
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold; color: rgba(255, 255, 255, 200);"));
    title->setWordWrap(false);
    headerLayout->addWidget(title, 1);
    auto *copyAll = Theme::roundedIconButton("copyAllButton", tr("Copy all"), Icons::icon(Icons::Kind::copy, Qt::white, 20));
    connect(copyAll, &QToolButton::clicked, this, &TerminalPanel::copyAllClicked);
    headerLayout->addWidget(copyAll);
    auto *clear = Theme::roundedIconButton("clearTerminalButton", tr("Clear terminal"),
                                           MiningStyle::icon(Glyph::clear, Qt::white, 20));
    connect(clear, &QToolButton::clicked, this, &TerminalPanel::clearClicked);
    headerLayout->addWidget(clear);
    layout->addWidget(header);

    auto *urlRow = new QFrame;
    m_urlRow = urlRow;
    urlRow->setObjectName(QStringLiteral("urlRow"));
    urlRow->setStyleSheet(QStringLiteral("#urlRow { background: %1; border-bottom: 1px solid #262626; }")
                              .arg(Theme::rgba(Theme::kBlue, 26)));
    auto *urlLayout = new QHBoxLayout(urlRow);
    urlLayout->setContentsMargins(14, 4, 8, 4);
    urlLayout->setSpacing(8);
    urlLayout->addWidget(Theme::iconLabel(MiningStyle::icon(Glyph::link, Theme::kBlue, 18), 18));
    m_url = new QLabel;
    m_url->setObjectName(QStringLiteral("tunnelUrl"));
    m_url->setFont(MiningStyle::terminalFont(13));
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_url->setTextFormat(Qt::PlainText);
    m_url->setStyleSheet(QStringLiteral("QLabel { color: #90CAF9; font-size: 13px; }"));
    m_url->setWordWrap(true);
    urlLayout->addWidget(m_url, 1);
    auto *copyUrl =
        Theme::roundedIconButton("copyUrlButton", tr("Copy URL"), Icons::icon(Icons::Kind::copy, Theme::kBlue, 18));
    connect(copyUrl, &QToolButton::clicked, this, &TerminalPanel::copyUrlClicked);
    urlLayout->addWidget(copyUrl);
    layout->addWidget(urlRow);

    m_view = new TerminalView;
    m_view->setObjectName(QStringLiteral("terminalList"));
    m_view->setAccessibleName(tr("Terminal Output"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding: 6px 0; }"));
    m_view->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_view, 1);
    // Made after the view is a child, so it outlives the view on the way out.
    m_model = new TerminalModel(this);
    m_view->setModel(m_model);
}

void TerminalPanel::setLines(const QStringList &lines)
{
    m_model->setLines(lines);
}

void TerminalPanel::setUrl(const std::optional<QString> &url)
{
    m_urlRow->setVisible(url.has_value());
    m_url->setText(url.value_or(QString()));
    m_url->setAccessibleName(url.value_or(QString()));
}
