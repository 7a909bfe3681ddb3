#pragma once

#include <QWidget>

class QToolButton;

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
