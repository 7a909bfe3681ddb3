/*
 * Shows desktop notifications through a tray icon that is created at the first notify. A
 * single-shot timer hides the icon again once the message has had its display time. A click on the
 * message or on the icon stops that timer, hides the icon and restores the window.
 */
#include "gui/app/DesktopNotifier.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

DesktopNotifier::DesktopNotifier(QWidget *window) : QObject(window), m_window(window)
{
    // Each notify restarts this timer, so the icon leaves the tray kShownMs after the latest
    // message.
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kShownMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (m_tray)
            m_tray->hide();
    });
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::notify(const QString &title, const QString &text)
{
    // Emitted before the tray check, so listeners hear of every notification even where no tray
    // exists.
    emit notified(title, text);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_tray) {
        // Falls back from the window's icon to the application's, then to a themed icon with a
        // bundled image.
        QIcon icon = m_window ? m_window->windowIcon() : QApplication::windowIcon();
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("org.orvan.Wallet"), QIcon(QStringLiteral(":/assets/logo.png")));
        m_tray = new QSystemTrayIcon(icon, this);
        m_tray->setToolTip(QApplication::applicationDisplayName());
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DesktopNotifier::bringWindowForward);
        connect(m_tray, &QSystemTrayIcon::activated, this, &DesktopNotifier::bringWindowForward);
    }
    m_tray->show();
    m_tray->showMessage(title, text, m_tray->icon(), kShownMs);
    // The icon stays while the message can still be read, then leaves the tray.
    m_hideTimer.start();
}

void DesktopNotifier::bringWindowForward()
{
    m_hideTimer.stop();
    m_tray->hide();
    if (!m_window)
        return;
    // Clears only the minimised bit, so a window that was maximised comes back maximised.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
