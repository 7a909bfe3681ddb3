#pragma once

#include "services/Settings.h"

#include <memory>

class CredentialStore;
class HttpClient;
class MiningCubit;
class PreferenceStore;
class WalletCubit;

// What start-up opened once and every holder shares.
struct AppContext {
    PreferenceStore &preferences;
    CredentialStore &credentials;
    HttpClient &http;
    Settings settings;
};

// The application-wide state holders. Each is created at its first lookup and lives until the
// registry goes, which closes every holder it created.
class Registry {
public:
    explicit Registry(AppContext context);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    template<class Holder>
    Holder &get();

    const AppContext &context() const { return m_context; }

private:
    AppContext m_context;
    // In registration order.
    std::unique_ptr<MiningCubit> m_mining;
    std::unique_ptr<WalletCubit> m_wallet;
};

template<> MiningCubit &Registry::get<MiningCubit>();
template<> WalletCubit &Registry::get<WalletCubit>();
