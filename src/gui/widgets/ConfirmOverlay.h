#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

// A question over its parent with two answers, in place of a dialog: a dark barrier with a card
// in the middle. The screen beneath takes no clicks and no keys while it stands; Escape and Cancel
// answer no. It is no nested event loop: answered() comes, then it deletes itself.
class ConfirmOverlay : public QWidget {
    Q_OBJECT
public:
    ConfirmOverlay(QWidget *parent, const QString &text, const QString &confirmLabel, const QString &cancelLabel);
    ~ConfirmOverlay() override;

    QLabel *text() const { return m_text; }

signals:
    void answered(bool confirmed);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void answer(bool confirmed);
    // Inside the parent, outside the question: what it covers.
    bool isBeneath(const QWidget *widget) const;

    QPointer<QWidget> m_previousFocus;
    QLabel *m_text = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_answered = false;
};
