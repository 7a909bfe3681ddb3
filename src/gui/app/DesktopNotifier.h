#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QSystemTrayIcon;
class QWidget;

// Desktop notifications through a tray icon, made at the first notification and shown only
// while one is up. Without a system tray nothing appears, but `notified` still tells.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kShownMs = 10'000;

    // `window` is brought to the front when the notification is clicked.
    explicit DesktopNotifier(QWidget *window);
    ~DesktopNotifier() override;

    void notify(const QString &title, const QString &text);

signals:
    // Every notification asked for, whether a tray shows it or not.
    void notified(const QString &title, const QString &text);

private:
    void bringWindowForward();

    QPointer<QWidget> m_window;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer m_hideTimer;
};
