#pragma once

#include <QWidget>

#include <array>

struct ScreenContext;
class PageSwiper;
class QPushButton;

// The introduction shown when no account exists on this computer: three pages, then the main
// menu.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    struct Page {
        const char *title;
        const char *description;
        const char *image;
    };
    static const std::array<Page, 3> kPages;

    explicit OnboardingScreen(ScreenContext &context, QWidget *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }

private:
    void _checkAccountCreationStatus();
    void showPage(int index);
    void next();
    void openMainMenu();

    ScreenContext &m_context;
    int m_currentIndex = 0;
    PageSwiper *m_pages;
    QPushButton *m_nextButton;
};
