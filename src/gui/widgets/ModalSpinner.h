#pragma once

#include <QPointer>
#include <QWidget>

// A barrier over its parent with an orange spinner in the middle: while it stands, the screen
// beneath takes no clicks and no keys. It is not a nested event loop; delete it to lift it.
class ModalSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ModalSpinner(QWidget *parent);
    ~ModalSpinner() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_previousFocus;
};
