#pragma once

#include <QEasingCurve>
#include <QVector>
#include <QWidget>

class QVariantAnimation;

// Full-size pages side by side that the user swipes through with the mouse (press, drag,
// release) or the arrow keys, and that the owner moves with animateToPage().
class PageSwiper : public QWidget {
    Q_OBJECT
public:
    explicit PageSwiper(QWidget *parent = nullptr);

    void addPage(QWidget *page);
    int count() const { return int(m_pages.size()); }
    // The page it last came to rest on.
    int currentPage() const { return m_current; }
    // The page it is moving to, or resting on.
    int targetPage() const { return m_target; }
    // Where the view stands, in pages (fractional while moving).
    qreal position() const { return m_position; }
    void animateToPage(int page, int msec, const QEasingCurve &curve);

signals:
    // The view came to rest on `page`, after a swipe, a key or animateToPage().
    void pageSettled(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setPosition(qreal position);
    void placePages();
    void settle(int page);

    QVector<QWidget *> m_pages;
    QVariantAnimation *m_animation;
    qreal m_position = 0;
    int m_current = 0;
    int m_target = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    qreal m_pressX = 0;
    qreal m_pressPosition = 0;
};
