#pragma once

#include <QWidget>

struct ScreenContext;
class QVBoxLayout;

// The wallet's settings, a column of sections under headings: Recovery phrase, Change password,
// Nodes, Network, Auto-lock, Language, Theme, Diagnostics. Each section is a widget of its own
// (gui/settings), which wipes what it holds of a secret when it hides; this screen only puts
// them in order.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(ScreenContext &context, QWidget *parent = nullptr);

private:
    // Puts `body` under the heading `title` as the next section.
    void addSection(const QString &title, QWidget *body);

    ScreenContext &m_context;
    QVBoxLayout *m_sections = nullptr;
};
