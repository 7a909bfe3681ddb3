#pragma once

#include <QWidget>

class FilledCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class TransactionFilterModel;

// Above the history: the search text, the direction and an optional range of days, applied to a
// TransactionFilterModel as they change. One line when there is room, the dates on a second
// line when narrow. Ctrl+F puts the focus in the search text while the bar is on screen (a
// shortcut of a hidden widget sleeps, so the screens above the wallet home keep the keys);
// Escape there clears the text.
class HistorySearchBar : public QWidget {
    Q_OBJECT
public:
    explicit HistorySearchBar(TransactionFilterModel &filter, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_field; }
    // The focus in the search text, its text selected and in sight.
    void focusSearch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyDates();

    TransactionFilterModel &m_filter;
    QLineEdit *m_field = nullptr;
    QComboBox *m_direction = nullptr;
    FilledCheckBox *m_datesBox = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};
