#pragma once

#include "gui/app/Registry.h"

#include <memory>

class MyApp;
class PreferenceStore;

// Checks the two platform services the application leans on (the documents directory and the
// preference store); a failure is one diagnostic line and start-up goes on.
void registerPlatformPlugins(const PreferenceStore &preferences);

// The start-up sequence after the preference store is open: take the stored auto-lock choice,
// seed the node list, read whether an account exists, build the registry and the root view.
class Application {
public:
    explicit Application(AppContext context);
    ~Application();

    Registry &registry() { return *m_registry; }
    MyApp &window() { return *m_window; }

private:
    // The registry stands above the root view: it is made first and goes last.
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MyApp> m_window;
};
