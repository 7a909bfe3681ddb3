/*
 * Lays items out left to right at their size hints, starting a new row when the next would
 * overflow the width, and optionally centres each row. The same place routine measures for
 * heightForWidth and sets geometries for setGeometry, so the height reported matches what is
 * applied.
 */
#include "gui/widgets/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing, bool centred)
    : QLayout(parent), m_spacing(spacing), m_centred(centred)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, ending the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything; the height follows the width given.
    int width = 0, height = 0;
    for (const QLayoutItem *item : m_items) {
        width += item->sizeHint().width() + (width ? m_spacing : 0);
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int rowHeight = 0;
    QList<QLayoutItem *> row;
    int rowWidth = 0;

    const auto flush = [&] {
        // Half the free width: a 200-wide row in a 300-wide area starts 50 in; an overflowing row
        // starts at the left edge.
        int x = area.x() + (m_centred ? qMax(0, (area.width() - rowWidth) / 2) : 0);
        for (QLayoutItem *item : std::as_const(row)) {
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), item->sizeHint()));
            x += item->sizeHint().width() + m_spacing;
        }
        if (!row.isEmpty())
            y += rowHeight + m_spacing;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };

    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int widthWith = rowWidth + (row.isEmpty() ? 0 : m_spacing) + hint.width();
        // A row always takes its first item, even one wider than the area, so nothing is dropped.
        if (!row.isEmpty() && widthWith > area.width())
            flush();
        rowWidth += (row.isEmpty() ? 0 : m_spacing) + hint.width();
        rowHeight = qMax(rowHeight, hint.height());
        row.append(item);
    }
    flush();
    // The spacing added after the last row is taken off; with no visible items only the margins
    // remain.
    const int used = y - area.y() - (y > area.y() ? m_spacing : 0);
    return used + contentsMargins().top() + contentsMargins().bottom();
}
