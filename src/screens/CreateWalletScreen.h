/*
 * Declares the create-wallet screen, which keeps a reference to the shared screen context.
 */
#pragma once

#include <QWidget>

struct ScreenContext;

class CreateWalletScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreateWalletScreen(ScreenContext &context, QWidget *parent = nullptr);

private:
    ScreenContext &m_context;
};
