#include "accounts/PasskeyCubit.h"

#include "platform/AppError.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"

PasskeyCubit::PasskeyCubit(CredentialStore &credentials, QObject *parent)
    : Cubit(QStringList{}, parent), m_credentials(credentials)
{
}

QCoro::Task<void> PasskeyCubit::readPasskey()
{
    try {
        const std::optional<QStringList> words = co_await m_credentials.readList(PrefKey::passkey);
        publish(words.value_or(QStringList{}));
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error reading passkey: ") + errorText(e));
        publish(QStringList{});
    }
}
