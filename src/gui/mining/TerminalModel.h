#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

// The terminal lines for a list view, oldest first. Lines are only ever dropped at the top and
// added at the bottom, so a new log is applied as those two moves rather than a reset: the view
// keeps its rows and its place.
class TerminalModel : public QAbstractListModel {
    Q_OBJECT
public:
    // How a line is coloured: decided by the words it holds, never by its emoji.
    enum class LineKind { error, success, warning, normal };
    enum Role { KindRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void setLines(const QStringList &lines);
    const QStringList &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The first of "error", "success", "warning" found in the lower-cased line.
    static LineKind kindOf(const QString &line);
    static QColor colorOf(LineKind kind);

signals:
    // Before the oldest `count` rows are removed.
    void oldestAboutToBeDropped(int count);

private:
    QStringList m_lines;
    QVector<LineKind> m_kinds;
};

// Paints one line: the green prompt, then the whole text wrapped to the view's width.
class TerminalDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TerminalDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int textWidth() const;
    int textHeight(const QString &text, int width) const;

    QListView *m_view;
    QFont m_textFont;
    QFont m_promptFont;
    int m_promptWidth;
    // Text heights at m_heightsWidth, so a relayout of a long log measures each text once.
    mutable QHash<QString, int> m_heights;
    mutable int m_heightsWidth = -1;
};

// The terminal list: rows are painted only while in view, a width change rewraps them, and the
// rows in view stay in place when the oldest lines are dropped above them.
class TerminalView : public QListView {
    Q_OBJECT
public:
    explicit TerminalView(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void holdPlace(int count);

    // The scroll position that keeps the rows in view in place once the list is laid out again.
    bool m_shiftPending = false;
    int m_targetValue = 0;
};
