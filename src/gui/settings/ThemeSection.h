#pragma once

#include <QWidget>

struct ScreenContext;
class QComboBox;

// The settings' Theme section: Dark, Light, or System (the desktop's colour scheme), applied at
// once to every screen and stored for the next start.
class ThemeSection : public QWidget {
    Q_OBJECT
public:
    explicit ThemeSection(ScreenContext &context, QWidget *parent = nullptr);

private:
    void choose(int index);

    ScreenContext &m_context;
    QComboBox *m_choice = nullptr;
};
