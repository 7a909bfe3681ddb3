/*
 * Holds the stored recovery phrase as its state, starting empty: readPasskey publishes what the
 * credential store holds, or an empty list when reading fails, and forget empties it.
 */
#include "accounts/PasskeyCubit.h"

#include "platform/AppError.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "services/RecoveryPhrase.h"

PasskeyCubit::PasskeyCubit(CredentialStore &credentials, QObject *parent)
    : Cubit(QStringList{}, parent), m_credentials(credentials)
{
}

QCoro::Task<void> PasskeyCubit::readPasskey()
{
    try {
        const QStringList words = co_await RecoveryPhrase::readStored(m_credentials);
        publish(words);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error reading passkey: ") + errorText(e));
        publish(QStringList{});
    }
}

void PasskeyCubit::forget()
{
    publish(QStringList{});
}
