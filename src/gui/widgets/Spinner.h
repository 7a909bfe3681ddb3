/*
 * A fixed-size spinner whose arc colour is a theme token, looked up at each paint so it follows a
 * change of look.
 */
#pragma once

#include "gui/widgets/Theme.h"

#include <QTimer>
#include <QWidget>

// A spinning progress indicator; it turns only while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(Theme::Token color, int diameter = 40, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Theme::Token m_color;
    int m_angle = 0;
    QTimer m_timer;
};
