#pragma once

#include "services/Settings.h"

#include <memory>

class CreateWalletCubit;
class CredentialStore;
class HttpClient;
class LocalPassword;
class MiningCubit;
class PasskeyCubit;
class ProcessCubit;
class PreferenceStore;
class WalletCubit;
class WalletService;

// What start-up opened once and every holder shares.
struct AppContext {
    PreferenceStore &preferences;
    CredentialStore &credentials;
    HttpClient &http;
    Settings settings;
};

// The application-wide state holders, and the services screens use directly (the unlock password,
// the wallet's service).
// Each is created at its first lookup and lives until the registry goes, which closes every
// holder it created.
class Registry {
public:
    explicit Registry(AppContext context);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    template<class Holder>
    Holder &get();
    // The holder when an earlier lookup made it, else null; makes nothing (a report about the
    // run must not start the wallet's service or the mining control).
    template<class Holder>
    Holder *ifMade();

    const AppContext &context() const { return m_context; }

private:
    AppContext m_context;
    // In registration order.
    std::unique_ptr<CreateWalletCubit> m_createWallet;
    std::unique_ptr<MiningCubit> m_mining;
    std::unique_ptr<ProcessCubit> m_process;
    std::unique_ptr<PasskeyCubit> m_passkey;
    std::unique_ptr<WalletCubit> m_wallet;
    std::unique_ptr<LocalPassword> m_password;
};

template<> CreateWalletCubit &Registry::get<CreateWalletCubit>();
template<> MiningCubit &Registry::get<MiningCubit>();
template<> ProcessCubit &Registry::get<ProcessCubit>();
template<> PasskeyCubit &Registry::get<PasskeyCubit>();
template<> WalletCubit &Registry::get<WalletCubit>();
template<> LocalPassword &Registry::get<LocalPassword>();
// The one WalletService, which lives with its holder (made with it at the first lookup of either).
template<> WalletService &Registry::get<WalletService>();
template<> ProcessCubit *Registry::ifMade<ProcessCubit>();
template<> WalletService *Registry::ifMade<WalletService>();
