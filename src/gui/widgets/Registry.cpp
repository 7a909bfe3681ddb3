/*
 * Builds each holder from the shared AppContext at its first get<> and keeps it in a unique_ptr.
 * The destructor calls close on each created holder except LocalPassword; after that the members
 * are destroyed in reverse order. WalletService has no slot of its own: WalletCubit owns it, so
 * asking for the service creates the wallet holder. ifMade only reads the slots.
 */
#include "gui/widgets/Registry.h"

#include "accounts/CreateWalletCubit.h"
#include "accounts/PasskeyCubit.h"
#include "mining/MiningCubit.h"
#include "mining/ProcessCubit.h"
#include "services/LocalPassword.h"
#include "services/WalletService.h"
#include "wallet/WalletCubit.h"

namespace {
// Calls make only while the slot is empty, so every later lookup returns the same object.
template<class Holder, class Make>
Holder &lazy(std::unique_ptr<Holder> &slot, Make make)
{
    if (!slot)
        slot = make();
    return *slot;
}

template<class Holder>
void closeIfCreated(const std::unique_ptr<Holder> &slot)
{
    if (slot)
        slot->close();
}
} // namespace

Registry::Registry(AppContext context) : m_context(std::move(context)) {}

Registry::~Registry()
{
    closeIfCreated(m_createWallet);
    closeIfCreated(m_mining);
    closeIfCreated(m_process);
    closeIfCreated(m_passkey);
    closeIfCreated(m_wallet);
}

template<>
CreateWalletCubit &Registry::get<CreateWalletCubit>()
{
    return lazy(m_createWallet, [this] {
        return std::make_unique<CreateWalletCubit>(m_context.preferences, m_context.credentials, m_context.http,
                                                   m_context.settings, m_context.settings.accountsFile);
    });
}

template<>
ProcessCubit &Registry::get<ProcessCubit>()
{
    return lazy(m_process, [this] {
        ProcessCubit::Options options;
        options.tunnelDomain = m_context.settings.tunnelDomain;
        // The node forwards to the wallet's own first node, as the list stands at the start.
        options.upstream = [this] { return get<WalletService>().nodes().chosen().value(0); };
        return std::make_unique<ProcessCubit>(options);
    });
}

template<>
PasskeyCubit &Registry::get<PasskeyCubit>()
{
    return lazy(m_passkey, [this] { return std::make_unique<PasskeyCubit>(m_context.credentials); });
}

template<>
MiningCubit &Registry::get<MiningCubit>()
{
    return lazy(m_mining, [] { return std::make_unique<MiningCubit>(); });
}

template<>
WalletCubit &Registry::get<WalletCubit>()
{
    return lazy(m_wallet, [this] {
        // The one WalletService comes into being with its holder.
        return std::make_unique<WalletCubit>(
            std::make_unique<WalletService>(m_context.preferences, m_context.credentials,
                                            m_context.http, m_context.settings),
            m_context.settings.walletRefreshInterval);
    });
}

template<>
LocalPassword &Registry::get<LocalPassword>()
{
    return lazy(m_password, [this] { return std::make_unique<LocalPassword>(m_context.preferences); });
}

template<>
WalletService &Registry::get<WalletService>()
{
    // Goes through WalletCubit, so the only service handed out is the one that cubit owns.
    return get<WalletCubit>().walletService();
}

template<>
ProcessCubit *Registry::ifMade<ProcessCubit>()
{
    return m_process.get();
}

template<>
WalletService *Registry::ifMade<WalletService>()
{
    // Stays null until WalletCubit exists, even after the wallet's service has been asked about
    // through ifMade.
    return m_wallet ? &m_wallet->walletService() : nullptr;
}
