#pragma once

#include "gui/widgets/Registry.h"

#include <memory>

class Language;
class MyApp;
class PreferenceStore;
class SingleInstance;

// Checks the two platform services the application leans on (the documents directory and the
// preference store); a failure is one diagnostic line and start-up goes on.
void registerPlatformPlugins(const PreferenceStore &preferences);

// The start-up sequence after the preference store is open: apply the proxy, install the
// interface's language,
// take the stored auto-lock choice,
// seed the node list, read whether an account exists, build the registry and the root view.
class Application {
public:
    explicit Application(AppContext context);
    ~Application();

    Registry &registry() { return *m_registry; }
    MyApp &window() { return *m_window; }
    const Language &language() const { return *m_language; }

    // What a later start of the program asks for: the window in front, and the payment link it
    // was started with (see PaymentLinkInbox).
    void answerLaterStarts(SingleInstance &instance);

private:
    // Outlives every screen, so no text is looked up after its translator went.
    std::unique_ptr<Language> m_language;
    // The registry stands above the root view: it is made first and goes last.
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<MyApp> m_window;
};
