#pragma once

#include <QWidget>

struct ScreenContext;

// Shows the own address to be paid.
class ReceiveScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveScreen(ScreenContext &context, QWidget *parent = nullptr);

private:
    ScreenContext &m_context;
};
