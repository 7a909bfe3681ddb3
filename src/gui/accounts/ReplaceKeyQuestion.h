#pragma once

#include <QCoreApplication>
#include <QString>

class ConfirmOverlay;
class CreateWalletCubit;
class QWidget;

// The question both account flows ask when the keyring holds another account's key: shown over
// the screen, answered to the controller (Replace stores the new account, Cancel keeps the key).
class ReplaceKeyQuestion {
    Q_DECLARE_TR_FUNCTIONS(ReplaceKeyQuestion)
public:
    static ConfirmOverlay *ask(QWidget *screen, CreateWalletCubit &cubit);
    static QString text(const QString &heldAddress);
    // "1a2b…9f": enough to recognise an address, short enough for a sentence.
    static QString shortAddress(const QString &address);
};
