#pragma once

#include <QFrame>

#include <optional>

class QLabel;
class TerminalModel;
class TerminalView;

// The mining dashboard's terminal: a title bar with Copy all and Clear, the tunnel's public URL
// (while there is one) with its Copy, and the lines of the node server and the tunnel. It only
// shows; what its buttons do is the dashboard's.
class TerminalPanel : public QFrame {
    Q_OBJECT
public:
    explicit TerminalPanel(QWidget *parent = nullptr);

    void setLines(const QStringList &lines);
    void setUrl(const std::optional<QString> &url);

signals:
    void copyAllClicked();
    void clearClicked();
    void copyUrlClicked();

private:
    QWidget *m_urlRow = nullptr;
    QLabel *m_url = nullptr;
    TerminalModel *m_model = nullptr;
    TerminalView *m_view = nullptr;
};
