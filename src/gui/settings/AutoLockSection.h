#pragma once

#include <QWidget>

struct ScreenContext;
class QComboBox;

// The settings' Auto-lock section: how long the wallet waits without input before it locks.
// Applied at once and stored; when ORVAN_AUTO_LOCK_MINUTES decides, it only shows that period.
class AutoLockSection : public QWidget {
    Q_OBJECT
public:
    explicit AutoLockSection(ScreenContext &context, QWidget *parent = nullptr);

private:
    void choose(int index);

    ScreenContext &m_context;
    QComboBox *m_choice = nullptr;
};
