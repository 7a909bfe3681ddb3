#pragma once

#include "platform/Cubit.h"

#include <QCoroTask>
#include <QStringList>

class CredentialStore;

// The stored recovery phrase, for the page that shows it. Every read is announced.
class PasskeyCubit : public Cubit<QStringList> {
    Q_OBJECT
public:
    explicit PasskeyCubit(CredentialStore &credentials, QObject *parent = nullptr);

    QCoro::Task<void> readPasskey();
    // Lets go of the held words at once: a logout took them off this computer.
    void forget();

private:
    CredentialStore &m_credentials;
};
