#pragma once

#include <QWidget>

class QAbstractButton;
class QToolButton;

// Escape and Alt+Left press `back` while `owner` is on screen, as a desktop user expects.
void pressOnBackKeys(QWidget *owner, QAbstractButton *back);

// A screen's top bar: an orange back arrow ("Back") and a bold white title.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString &title, QWidget *parent = nullptr);
    QToolButton *backButton() const { return m_back; }

signals:
    void backClicked();

private:
    QToolButton *m_back;
};
