/*
 * Declares the load-wallet screen, which keeps a reference to the shared screen context.
 */
#pragma once

#include <QWidget>

struct ScreenContext;

class LoadWalletScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoadWalletScreen(ScreenContext &context, QWidget *parent = nullptr);

private:
    ScreenContext &m_context;
};
