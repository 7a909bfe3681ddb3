/*
 * Shows the nodes from WalletService::getServers() as Row widgets, each with move-up, move-down
 * and remove buttons, above an add field and a reset button. Each edit goes to the service, and
 * edited() turns the returned outcome into an error text under the field. The rows are redrawn
 * only by refresh(), run at construction and on nodeStatusChanged. refresh() reuses rows and only
 * appends or drops them at the end, so focus and tab order survive. moveRow() and removeRow() then
 * send the focus after the node through focusRow().
 */
#include "gui/settings/NodeListSection.h"

#include "gui/widgets/ElidedLabel.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/NodeOutcomeText.h"
#include "gui/widgets/Theme.h"
#include "services/WalletService.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

} // namespace

// One stored node: its URL and last outcome, and its buttons.
class NodeListSection::Row : public QFrame {
public:
    // Builds the middle-elided URL label, the outcome line under it and three icon buttons on the
    // right; every text and enabled state comes later from fill().
    explicit Row(QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("nodeListRow"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 10, 8, 10);
        layout->setSpacing(4);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        url = new ElidedLabel(Qt::ElideMiddle, this);
        url->setObjectName(QStringLiteral("nodeUrl"));
        url->setProperty("textStyle", QStringLiteral("body"));
        outcome = Theme::label("nodeOutcome", QString(), Theme::Text::small, this);
        text->addWidget(url);
        text->addWidget(outcome);
        layout->addLayout(text, 1);
        up = Theme::iconButton("moveNodeUpButton", tr("Move up"), Icons::icon(Icons::Kind::arrowUp, Theme::Token::primary), 20, this);
        down = Theme::iconButton("moveNodeDownButton", tr("Move down"), Icons::icon(Icons::Kind::arrowDown, Theme::Token::primary),
                                 20, this);
        remove = Theme::iconButton("removeNodeButton", tr("Remove node"), Icons::icon(Icons::Kind::remove, Theme::Token::danger), 20, this);
        for (QToolButton *button : {up, down, remove})
            layout->addWidget(button, 0, Qt::AlignVCenter);
    }

    // Refills the row for node at index of count: up is off on the first row, down on the last,
    // and remove whenever count is 1. With three nodes the middle row has all three on, and the
    // last row has down off.
    void fill(const QString &node, const NodeOutcome &last, qsizetype index, qsizetype count)
    {
        url->setFullText(node);
        // A tooltip that looks like markup is drawn as markup: this one is markup of our own
        // around the escaped URL.
        url->setToolTip(QStringLiteral("<p>%1</p>").arg(node.toHtmlEscaped()));
        outcome->setText(nodeOutcomeText(last));
        Theme::tone(outcome, nodeOutcomeTone(last));
        // The row reads out as URL and outcome together, for example the URL, a colon, then the
        // outcome text.
        setAccessibleName(node + QStringLiteral(": ") + outcome->text());
        up->setEnabled(index > 0);
        down->setEnabled(index + 1 < count);
        remove->setEnabled(count > 1);
        up->setAccessibleDescription(node);
        down->setAccessibleDescription(node);
        remove->setAccessibleName(tr("Remove node %1").arg(node));
        // Undoes the hide that refresh() gives the kept first row when the list is empty.
        setVisible(true);
    }

    // Maps a Control to its button; any value other than up or down yields remove.
    QToolButton *control(Control which) const
    {
        return which == Control::up ? up : which == Control::down ? down : remove;
    }

    ElidedLabel *url = nullptr;
    QLabel *outcome = nullptr;
    QToolButton *up = nullptr;
    QToolButton *down = nullptr;
    QToolButton *remove = nullptr;
};

NodeListSection::NodeListSection(WalletService &service, QWidget *parent) : QWidget(parent), m_service(service)
{
    setObjectName(QStringLiteral("nodeListSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *hint = Theme::label("nodeListHint",
                              tr("The wallet asks these nodes in this order. A change is used from the next "
                                 "refresh of the balance."),
                              Theme::Text::small, this);
    layout->addWidget(hint);

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(8);
    layout->addLayout(m_rowsLayout);
    // The first row is made here, before the field, so the rows come first in the tab order.
    appendRow();

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    m_field = new QLineEdit(this);
    const QString fieldHint = tr("Node URL");
    Theme::name(m_field, "nodeUrlField", fieldHint);
    m_field->setPlaceholderText(fieldHint);
    addRow->addWidget(m_field, 1);
    auto *addButton = new QPushButton(tr("Add node"), this);
    Theme::name(addButton, "addNodeButton", addButton->text());
    addRow->addWidget(addButton);
    layout->addLayout(addRow);

    m_error = Theme::label("nodeEditError", QString(), Theme::Text::small, this);
    Theme::tone(m_error, "danger");
    m_error->hide();
    layout->addWidget(m_error);

    auto *reset = new QPushButton(tr("Reset to defaults"), this);
    Theme::name(reset, "resetNodesButton", reset->text());
    layout->addWidget(reset, 0, Qt::AlignLeft);

    connect(m_field, &QLineEdit::returnPressed, this, &NodeListSection::add);
    // Typing reports done, which clears an error left from the last attempt.
    connect(m_field, &QLineEdit::textEdited, this, [this] { edited(NodeList::Edit::done); });
    connect(addButton, &QPushButton::clicked, this, &NodeListSection::add);
    // The reset outcome is shown like any other edit.
    connect(reset, &QPushButton::clicked, this, [this] { edited(m_service.resetNodes()); });
    connect(&m_service, &WalletService::nodeStatusChanged, this, &NodeListSection::refresh);
    refresh();
}

void NodeListSection::appendRow()
{
    // Rows are parented to the section and kept in m_rows. The click lambdas capture the row
    // pointer, and moveRow/removeRow look it up with indexOf, so a row already dropped from m_rows
    // does nothing.
    auto *row = new Row(this);
    m_rowsLayout->addWidget(row);
    if (!m_rows.empty()) {
        // After the row above in the tab order, not at the end of the window's.
        setTabOrder(m_rows.back()->remove, row->up);
        setTabOrder(row->up, row->down);
        setTabOrder(row->down, row->remove);
    }
    connect(row->up, &QToolButton::clicked, this, [this, row] { moveRow(row, -1); });
    connect(row->down, &QToolButton::clicked, this, [this, row] { moveRow(row, +1); });
    connect(row->remove, &QToolButton::clicked, this, [this, row] { removeRow(row); });
    m_rows.push_back(row);
}

void NodeListSection::refresh()
{
    // No stored list reads as an empty one.
    const QStringList nodes = m_service.getServers().value_or(QStringList());
    while (qsizetype(m_rows.size()) < nodes.size())
        appendRow();
    // The first row stays (hidden when no list is stored); a dropped row may be the one whose
    // button is being clicked, so it goes later.
    while (m_rows.size() > std::max<std::size_t>(1, std::size_t(nodes.size()))) {
        m_rows.back()->hide();
        m_rows.back()->deleteLater();
        m_rows.pop_back();
    }
    if (nodes.isEmpty())
        m_rows.front()->hide();
    // Every kept row is refilled, so its buttons' states follow the new count and position.
    for (qsizetype i = 0; i < nodes.size(); ++i)
        m_rows[std::size_t(i)]->fill(nodes[i], m_service.nodeOutcome(nodes[i]), i, nodes.size());
}

void NodeListSection::add()
{
    // The field is cleared only on success, so a rejected URL stays there to be corrected.
    const NodeList::Edit edit = m_service.addNode(m_field->text());
    edited(edit);
    if (edit == NodeList::Edit::done)
        m_field->clear();
}

void NodeListSection::edited(NodeList::Edit edit)
{
    QString text;
    switch (edit) {
    case NodeList::Edit::done:
        break;
    case NodeList::Edit::notAUrl:
        text = tr("Enter a node URL such as https://node.example.");
        break;
    case NodeList::Edit::notAllowed:
        text = tr("Only https:// node URLs can be added; plain http:// only to this computer.");
        break;
    case NodeList::Edit::duplicate:
        text = tr("This node is already in the list.");
        break;
    case NodeList::Edit::full:
        // %n becomes kMaxStoredNodes and picks the plural form.
        text = tr("The list holds at most %n node(s). Remove one before adding another.", nullptr,
                  NodeList::kMaxStoredNodes);
        break;
    case NodeList::Edit::lastNode:
        text = tr("The last node cannot be removed: the wallet needs one to read the balance.");
        break;
    }
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    // A screen reader hears the reason with the field.
    m_field->setAccessibleDescription(text);
}

qsizetype NodeListSection::indexOf(const Row *row) const
{
    // Gives -1 when the row is no longer in m_rows, such as one dropped by refresh() while its
    // click is still being handled.
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? -1 : qsizetype(it - m_rows.begin());
}

void NodeListSection::moveRow(const Row *row, int offset)
{
    const qsizetype index = indexOf(row);
    if (index < 0)
        return;
    // The node is named by its full URL, not by row index, so the service moves the node the row
    // showed.
    edited(m_service.moveNode(row->url->fullText(), offset));
    // The focus goes with the node.
    focusRow(index + offset, offset < 0 ? Control::up : Control::down);
}

void NodeListSection::removeRow(const Row *row)
{
    const qsizetype index = indexOf(row);
    if (index < 0)
        return;
    edited(m_service.removeNode(row->url->fullText()));
    // Focus stays at the node's old index, clamped to the last row in m_rows, on its remove button
    // when that is enabled.
    focusRow(std::min<qsizetype>(index, qsizetype(m_rows.size()) - 1), Control::remove);
}

// A button of that row, the preferred one unless it is disabled there.
void NodeListSection::focusRow(qsizetype index, Control preferred)
{
    // An index outside the rows or a hidden row sends the focus to the add field.
    if (index < 0 || index >= qsizetype(m_rows.size()) || m_rows[std::size_t(index)]->isHidden()) {
        m_field->setFocus(Qt::TabFocusReason);
        return;
    }
    const Row *row = m_rows[std::size_t(index)];
    // preferred is tried first, then up, down and remove; a lone node has all three off and falls
    // through to the field.
    for (Control control : {preferred, Control::up, Control::down, Control::remove}) {
        if (row->control(control)->isEnabled()) {
            row->control(control)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    m_field->setFocus(Qt::TabFocusReason);
}
