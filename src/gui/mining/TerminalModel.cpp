#include "gui/mining/TerminalModel.h"

#include "gui/mining/MiningStyle.h"
#include "gui/widgets/Theme.h"
#include "platform/Diag.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPadX = 12;
constexpr int kPadY = 3;
constexpr int kPromptGap = 8;
constexpr int kTextPixels = 13;
// Past this many texts the height cache is started afresh, so it stays bounded.
constexpr int kMaxCachedHeights = 4096;

// A child's piece usually ends with a line break; drawing it would leave an empty line under
// every row. Breaks inside the text are kept: such a line is one row of several lines.
QString shownText(const QString &line)
{
    QString text = line;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    // A child's escape sequences and bidirectional controls are shown as text (\x1b[2J), never
    // acted on: the colours come from the line's words, and nothing may reorder what is drawn.
    text.replace(u'\r', u'\n');
    QStringList rows = text.split(u'\n');
    for (QString &row : rows) {
        QStringList cells = row.split(u'\t');
        for (QString &cell : cells)
            cell = escapeControls(cell);
        row = cells.join(u'\t');
    }
    return rows.join(QChar::LineSeparator);
}

// Lays `layout` out in lines of `width`, breaking at word boundaries or, for long URLs, anywhere.
// Every line gets the same height and baseline, so a line with an emoji from a taller fallback
// font does not stand out.
qreal layOut(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const QFontMetricsF metrics(layout.font());
    const qreal lineHeight = std::ceil(metrics.lineSpacing()) + 2;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + 1 + metrics.ascent() - line.ascent()));
        y += lineHeight;
    }
    layout.endLayout();
    return y;
}
} // namespace

// --- TerminalModel ---

void TerminalModel::setLines(const QStringList &lines)
{
    const qsizetype oldSize = m_lines.size();
    // How many of the oldest rows went: what is left of the old list must begin the new one.
    qsizetype dropped = oldSize;
    for (qsizetype k = 0; k < oldSize; ++k) {
        const qsizetype kept = oldSize - k;
        if (kept > lines.size() || m_lines.at(k) != lines.first() || m_lines.last() != lines.at(kept - 1))
            continue;
        if (std::equal(m_lines.cbegin() + k, m_lines.cend(), lines.cbegin())) {
            dropped = k;
            break;
        }
    }

    if (dropped > 0) {
        emit oldestAboutToBeDropped(int(dropped));
        beginRemoveRows({}, 0, int(dropped - 1));
        m_lines.remove(0, dropped);
        m_kinds.remove(0, dropped);
        endRemoveRows();
    }
    const qsizetype kept = m_lines.size();
    if (lines.size() > kept) {
        beginInsertRows({}, int(kept), int(lines.size() - 1));
        m_kinds.reserve(lines.size());
        for (qsizetype i = kept; i < lines.size(); ++i)
            m_kinds.append(kindOf(lines.at(i)));
        m_lines = lines;
        endInsertRows();
    } else {
        m_lines = lines; // shares the holder's list
    }
}

int TerminalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TerminalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_lines.at(index.row());
    case Qt::ForegroundRole:
        return colorOf(m_kinds.at(index.row()));
    case KindRole:
        return int(m_kinds.at(index.row()));
    default:
        return {};
    }
}

TerminalModel::LineKind TerminalModel::kindOf(const QString &line)
{
    const QString lower = line.toLower();
    if (lower.contains(QLatin1String("error")))
        return LineKind::error;
    if (lower.contains(QLatin1String("success")))
        return LineKind::success;
    if (lower.contains(QLatin1String("warning")))
        return LineKind::warning;
    return LineKind::normal;
}

QColor TerminalModel::colorOf(LineKind kind)
{
    switch (kind) {
    case LineKind::error: return Theme::color(Theme::Token::signalStop);
    case LineKind::success: return Theme::color(Theme::Token::signalGo);
    case LineKind::warning: return Theme::color(Theme::Token::signalWarn);
    case LineKind::normal: break;
    }
    return Theme::color(Theme::Token::terminalText);
}

// --- TerminalDelegate ---

TerminalDelegate::TerminalDelegate(QListView *view)
    : QStyledItemDelegate(view),
      m_view(view),
      m_textFont(MiningStyle::terminalFont(kTextPixels)),
      m_promptFont(MiningStyle::promptFont(kTextPixels)),
      m_promptWidth(QFontMetrics(m_promptFont).horizontalAdvance(QStringLiteral("❯")) + kPromptGap)
{
}

int TerminalDelegate::textWidth() const
{
    // The width as if the scroll bar were shown, so that its coming and going never rewraps rows.
    const QScrollBar *bar = m_view->verticalScrollBar();
    const int width = m_view->viewport()->width() - (bar->isVisible() ? 0 : bar->sizeHint().width());
    return std::max(40, width - 2 * kPadX - m_promptWidth);
}

int TerminalDelegate::textHeight(const QString &text, int width) const
{
    if (width != m_heightsWidth || m_heights.size() > kMaxCachedHeights) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    const auto cached = m_heights.constFind(text);
    if (cached != m_heights.cend())
        return *cached;
    QTextLayout layout(shownText(text), m_textFont);
    const int height = int(std::ceil(layOut(layout, width)));
    m_heights.insert(text, height);
    return height;
}

QSize TerminalDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = textWidth();
    const int height = textHeight(index.data(Qt::DisplayRole).toString(), width);
    return {width + 2 * kPadX + m_promptWidth, height + 2 * kPadY};
}

void TerminalDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect row = option.rect;
    QTextLayout layout(shownText(index.data(Qt::DisplayRole).toString()), m_textFont);
    layOut(layout, textWidth());
    const QPointF textOrigin(row.left() + kPadX + m_promptWidth, row.top() + kPadY);

    painter->save();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, Theme::color(Theme::Token::text, 10));
    // The prompt sits on the baseline of the text's first line.
    const qreal baseline = textOrigin.y() + 1 + QFontMetricsF(m_textFont).ascent();
    painter->setFont(m_promptFont);
    painter->setPen(Theme::color(Theme::Token::signalGo));
    painter->drawText(QPointF(row.left() + kPadX, baseline), QStringLiteral("❯"));
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    layout.draw(painter, textOrigin);
    painter->restore();
}

// --- TerminalView ---

TerminalView::TerminalView(QWidget *parent) : QListView(parent)
{
    setItemDelegate(new TerminalDelegate(this));
    setUniformItemSizes(false);
    setLayoutMode(SinglePass);
    setResizeMode(Adjust);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(NoSelection);
    setMouseTracking(true);
}

void TerminalView::setModel(QAbstractItemModel *model)
{
    if (auto *old = qobject_cast<TerminalModel *>(this->model()))
        disconnect(old, &TerminalModel::oldestAboutToBeDropped, this, nullptr);
    QListView::setModel(model);
    if (auto *terminal = qobject_cast<TerminalModel *>(model))
        connect(terminal, &TerminalModel::oldestAboutToBeDropped, this, &TerminalView::holdPlace);
}

void TerminalView::holdPlace(int count)
{
    // At the very top the dropped rows are the ones in view; there is no place to keep.
    const int value = verticalScrollBar()->value();
    if (value == 0 && !m_shiftPending)
        return;
    if (!m_shiftPending) {
        m_shiftPending = true;
        m_targetValue = value;
    }
    // The rows are still there: measure them (their heights are cached) rather than laying the
    // whole list out again for every line.
    const QStyleOptionViewItem option;
    for (int row = 0; row < count; ++row)
        m_targetValue -= itemDelegate()->sizeHint(option, model()->index(row, 0)).height() + spacing();
    m_targetValue = std::max(0, m_targetValue);
}

void TerminalView::doItemsLayout()
{
    QListView::doItemsLayout();
    if (m_shiftPending) {
        m_shiftPending = false;
        verticalScrollBar()->setValue(m_targetValue);
    }
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The list lays out again only when its height changes; rows wrap by width.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}
