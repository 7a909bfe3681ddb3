#pragma once

#include <QFrame>
#include <QIcon>
#include <QQueue>
#include <QTimer>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;

// Extras a message may carry: an icon before the text, a "Dismiss" action that closes it, and an
// action of its own (a button with `action` as its text that runs `onAction`, then closes it).
struct MessageDecoration {
    QIcon icon;
    bool dismissible = false;
    QString action;
    std::function<void()> onAction;
};

// One transient message at a time at the foot of the window; later ones wait their turn.
// It belongs to the window, so a message outlives the screen that showed it. A message equal to
// one showing or waiting is not queued again, and only a few wait: when more come, the oldest
// waiting message that is not an error gives way.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { info, success, error };

    explicit MessageBar(QWidget *window);

    using Decoration = MessageDecoration;

    static constexpr int kMaxWaiting = 4;

    void show(const QString &text, Kind kind = Kind::info,
              std::chrono::milliseconds duration = std::chrono::seconds(4), Decoration decoration = {});
    // Takes a message back, for progress whose work has ended: waiting copies leave the queue
    // and a showing one closes at once.
    void withdraw(const QString &text);

    // The message on display, or an empty text.
    QString currentText() const;
    Kind currentKind() const { return m_kind; }
    int pending() const { return int(m_queue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Message {
        QString text;
        Kind kind;
        std::chrono::milliseconds duration;
        Decoration decoration;
    };

    void showNext();
    void runAction();
    void finishCurrent();
    void place();

    QLabel *m_icon;
    QLabel *m_label;
    QPushButton *m_dismiss;
    QPushButton *m_action;
    std::function<void()> m_onAction;
    QQueue<Message> m_queue;
    QTimer m_timer;
    bool m_showing = false;
    Kind m_kind = Kind::info;
};
