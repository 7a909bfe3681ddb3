#pragma once

#include <QWidget>

struct ScreenContext;

// The mining console: the local node server, the tunnel and their output.
class MiningDashboard : public QWidget {
    Q_OBJECT
public:
    explicit MiningDashboard(ScreenContext &context, QWidget *parent = nullptr);

private:
    ScreenContext &m_context;
};
