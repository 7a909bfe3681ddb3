#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// Tells when the whole application has had no input for a while: key presses, mouse presses,
// moves and wheel turns, touch, and text from an input method, in any of its windows.
class IdleWatcher : public QObject {
    Q_OBJECT
public:
    // A zero period never tells.
    explicit IdleWatcher(std::chrono::milliseconds period, QObject *parent = nullptr);
    ~IdleWatcher() override;

    // Counts the period afresh from now.
    void restart();
    // A new period, counted from now; zero stops telling.
    void setPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds period() const { return m_period; }

signals:
    void idle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::chrono::milliseconds m_period;
    QTimer m_timer;
};
