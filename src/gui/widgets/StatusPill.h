#pragma once

#include <QLabel>

// "Active" in green or "Inactive" in red, behind a dot of the same colour. Its accessible name
// says which row it belongs to: "Server: Active".
class StatusPill : public QLabel {
    Q_OBJECT
public:
    StatusPill(const char *objectName, QString row, QWidget *parent = nullptr);

    void setActive(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_row;
    bool m_active = false;
    bool m_known = false;
};
