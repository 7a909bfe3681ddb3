/*
 * Builds the history's search bar and passes each change of its controls straight to a
 * TransactionFilterModel: the text, the direction from a combo box, and a date range that counts
 * only while its check box is on. A private QLayout puts the search row and the dates row side by
 * side or one above the other, depending on the width. An event filter on the text field turns
 * Escape into clearing it, and a Ctrl+F shortcut moves the focus there.
 */
#include "gui/wallet/HistorySearchBar.h"

#include "gui/wallet/TransactionFilterModel.h"
#include "gui/widgets/FilledCheckBox.h"
#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/Theme.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>

#include <algorithm>

namespace {
// Gap used inside each row and between the two rows, and counted in every width and height
// SearchBarLayout computes.
constexpr int kSpacing = 8;

// The search row, with the dates beside it when both fit on one line and under it when not. The
// height follows the width, so the column around it gives it what the width it gets needs.
class SearchBarLayout : public QLayout {
public:
    // The order matters: search() and dates() read items 0 and 1, so exactly these two widgets
    // must be added, search first.
    SearchBarLayout(QWidget *parent, QWidget *search, QWidget *dates) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        addWidget(search);
        addWidget(dates);
    }
    ~SearchBarLayout() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    // Worked example: if search wants 300 px and dates 250 px, one line needs 300 + 8 + 250 = 558
    // px. At 558 or wider the height is the taller row; narrower, it is the search height plus 8
    // plus the dates row's height at that width.
    int heightForWidth(int width) const override
    {
        if (oneLine(width))
            return std::max(search()->sizeHint().height(), dates()->sizeHint().height());
        return search()->sizeHint().height() + kSpacing + datesHeight(width);
    }
    // The preferred size is the one-line arrangement, while the minimum below is the stacked one,
    // so the bar can shrink to the wider of the two rows' minimums.
    QSize sizeHint() const override
    {
        const QSize a = search()->sizeHint(), b = dates()->sizeHint();
        return {a.width() + kSpacing + b.width(), std::max(a.height(), b.height())};
    }
    QSize minimumSize() const override
    {
        const QSize a = search()->minimumSize(), b = dates()->minimumSize();
        return {std::max(a.width(), b.width()), a.height() + kSpacing + b.height()};
    }
    // Follows heightForWidth's choice: on one line the dates keep their preferred width at the
    // right and the search row takes the rest; stacked, both get the full width.
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const int searchHeight = search()->sizeHint().height();
        if (oneLine(rect.width())) {
            const int datesWidth = dates()->sizeHint().width();
            search()->setGeometry(QRect(rect.x(), rect.y(), rect.width() - datesWidth - kSpacing, searchHeight));
            // QRect::right() is the last pixel inside, so adding 1 lines the dates' right edge up
            // with the rectangle's.
            dates()->setGeometry(QRect(rect.right() + 1 - datesWidth, rect.y(), datesWidth, dates()->sizeHint().height()));
        } else {
            search()->setGeometry(QRect(rect.x(), rect.y(), rect.width(), searchHeight));
            dates()->setGeometry(QRect(rect.x(), rect.y() + searchHeight + kSpacing, rect.width(), datesHeight(rect.width())));
        }
    }

private:
    QLayoutItem *search() const { return m_items.at(0); }
    QLayoutItem *dates() const { return m_items.at(1); }
    bool oneLine(int width) const
    {
        return width >= search()->sizeHint().width() + kSpacing + dates()->sizeHint().width();
    }
    int datesHeight(int width) const
    {
        return dates()->hasHeightForWidth() ? dates()->heightForWidth(width) : dates()->sizeHint().height();
    }

    QList<QLayoutItem *> m_items;
};

// Fusion draws these from the palette: the field's fill, with the text's colour.
void darken(QWidget *control)
{
    Theme::follow(control, [control] {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Button, Theme::color(Theme::Token::field));
        palette.setColor(QPalette::ButtonText, Theme::color(Theme::Token::text));
        control->setPalette(palette);
    });
    // Every control passed here, the direction choice and both date fields, is at least 36 px
    // tall.
    control->setMinimumHeight(36);
}

QDateEdit *dayField(const char *objectName, const QString &name, const QDate &day)
{
    // Created without a parent; adding it to the dates layout later reparents it to the dates row.
    auto *field = new QDateEdit(day);
    Theme::name(field, objectName, name);
    field->setToolTip(name);
    // Numbers alone: the same in every language, and short enough for a narrow window.
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    field->setCalendarPopup(true);
    darken(field);
    return field;
}
} // namespace

HistorySearchBar::HistorySearchBar(TransactionFilterModel &filter, QWidget *parent) : QWidget(parent), m_filter(filter)
{
    setObjectName(QStringLiteral("historySearch"));

    auto *searchRow = new QWidget(this);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(kSpacing);
    m_field = new QLineEdit;
    const QString hint = tr("Search transactions");
    Theme::name(m_field, "searchField", hint);
    m_field->setPlaceholderText(hint);
    m_field->setClearButtonEnabled(true);
    m_field->addAction(Icons::icon(Icons::Kind::search, Theme::Token::textFaint), QLineEdit::LeadingPosition);
    m_field->setMinimumWidth(120);
    // The bar filters this field's events itself, so eventFilter can turn Escape into clearing.
    m_field->installEventFilter(this);
    searchLayout->addWidget(m_field, 1);

    m_direction = new QComboBox;
    Theme::name(m_direction, "directionChoice", tr("Direction"));
    // Each item's data is the Direction as an int, which the currentIndexChanged handler converts
    // back, so the order of the items does not matter to the filter.
    m_direction->addItem(tr("All"), int(TransactionFilterModel::Direction::all));
    m_direction->addItem(tr("Sent"), int(TransactionFilterModel::Direction::sent));
    m_direction->addItem(tr("Received"), int(TransactionFilterModel::Direction::received));
    darken(m_direction);
    searchLayout->addWidget(m_direction);

    // The range is off until asked for: then its two days show, a month back to today.
    auto *datesRow = new QWidget(this);
    // SearchBarLayout asks this row for its height at a given width when its layout reports
    // height-for-width, and uses its size hint otherwise.
    auto *datesLayout = new FlowLayout(datesRow, kSpacing);
    auto *toggle = new QWidget;
    auto *toggleLayout = new QHBoxLayout(toggle);
    toggleLayout->setContentsMargins(0, 4, 0, 4);
    toggleLayout->setSpacing(4);
    m_datesBox = new FilledCheckBox;
    const QString range = tr("Date range");
    Theme::name(m_datesBox, "dateRangeBox", range);
    auto *sentence = Theme::label("dateRangeLabel", range, Theme::Text::small);
    sentence->setWordWrap(false);
    toggleOnClick(sentence, m_datesBox);
    toggleLayout->addWidget(m_datesBox);
    toggleLayout->addWidget(sentence);
    datesLayout->addWidget(toggle);
    const QDate today = QDate::currentDate();
    m_from = dayField("fromDate", tr("From date"), today.addMonths(-1));
    m_to = dayField("toDate", tr("To date"), today);
    datesLayout->addWidget(m_from);
    datesLayout->addWidget(m_to);
    // No date range reaches the filter here: that first happens when the box is toggled or a date
    // changes.
    m_from->hide();
    m_to->hide();

    // Installs itself as this widget's layout through the parent argument, with the two rows as
    // items 0 and 1.
    new SearchBarLayout(this, searchRow, datesRow);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_filter.setSearchText(text); });
    connect(m_direction, &QComboBox::currentIndexChanged, this, [this] {
        m_filter.setDirection(TransactionFilterModel::Direction(m_direction->currentData().toInt()));
    });
    // Toggling both shows or hides the fields and reapplies the range, so unchecking removes it
    // from the filter.
    connect(m_datesBox, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setVisible(on);
        m_to->setVisible(on);
        applyDates();
    });
    connect(m_from, &QDateEdit::dateChanged, this, &HistorySearchBar::applyDates);
    connect(m_to, &QDateEdit::dateChanged, this, &HistorySearchBar::applyDates);

    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, &HistorySearchBar::focusSearch);
}

void HistorySearchBar::focusSearch()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Only the nearest enclosing QScrollArea is asked to scroll; with none, the loop does nothing.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(m_field);
            break;
        }
}

bool HistorySearchBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only an unmodified Escape aimed at the search field is handled here; every other event goes
    // on to QWidget's filter.
    if (watched == m_field && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Escape empties the search; with nothing to empty it does nothing at all.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting ShortcutOverride claims the key for the field, so an Escape shortcut
            // elsewhere does not fire; with empty text it stays unaccepted and such a shortcut
            // still can. Returning false lets the KeyPress follow.
            if (!m_field->text().isEmpty())
                event->accept();
            return false;
        }
        // Clearing emits textChanged, which empties the filter's search text; returning true
        // consumes the key.
        m_field->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HistorySearchBar::applyDates()
{
    // With the box off, default-constructed dates go to the filter; otherwise the two chosen days,
    // in whatever order the user set them.
    if (m_datesBox->isChecked())
        m_filter.setDateRange(m_from->date(), m_to->date());
    else
        m_filter.setDateRange({}, {});
}
