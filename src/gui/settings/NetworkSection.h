#pragma once

#include <QCoroTask>
#include <QWidget>

struct ScreenContext;
class QComboBox;
class QLineEdit;
class QPushButton;

// The settings' Network section: no proxy, a SOCKS5 proxy (host, port, optional user name and
// password) or Tor. A choice applies to the next request at once and is stored; the password
// goes to the credential store. When ORVAN_PROXY decides, it only says so.
class NetworkSection : public QWidget {
    Q_OBJECT
public:
    explicit NetworkSection(ScreenContext &context, QWidget *parent = nullptr);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    enum Choice { none, socks5, tor, torBrowser };

    void choose(int index);
    QCoro::Task<void> _applySocks();

    ScreenContext &m_context;
    QComboBox *m_choice = nullptr;
    QWidget *m_socksForm = nullptr;
    QLineEdit *m_hostField = nullptr;
    QLineEdit *m_portField = nullptr;
    QLineEdit *m_userField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QPushButton *m_applyButton = nullptr;
    QWidget *m_torNote = nullptr;
    bool m_applying = false;
};
