#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class AppBar;
class QScrollArea;
class QVBoxLayout;

// A frameless scroll area that sizes `content` to its viewport.
QScrollArea *scrollingPage(QWidget *content, const char *objectName = nullptr);

// The shape screens share, built into the screen: a header (the title bar with its back action,
// or a header of the screen's own), a column that scrolls and stands centred, at most `maxWidth`
// wide, and an optional foot under the scroll that stays in view.
class ScreenScaffold {
public:
    struct Options {
        QString title;              // the title bar's text; no title bar when empty
        std::function<void()> back; // what the title bar's back action does
        int maxWidth = QWIDGETSIZE_MAX;
        QMargins margins{24, 24, 24, 24}; // around the column and the foot
    };

    ScreenScaffold(QWidget *screen, const Options &options);

    AppBar *bar() const { return m_bar; }
    // The column's own widget (the parent of what goes into it) and its layout (no spacing).
    QWidget *content() const { return m_content; }
    QVBoxLayout *column() const { return m_column; }

    // A header of the screen's own in place of the title bar.
    void setHeader(QWidget *header);
    // Places `foot` under the scroll at the column's width, `gap` below it.
    void setFoot(QWidget *foot, int gap = 16);

private:
    QVBoxLayout *m_screenLayout;
    int m_maxWidth;
    QMargins m_margins;
    AppBar *m_bar = nullptr;
    QWidget *m_body;
    QWidget *m_content;
    QVBoxLayout *m_column;
};
