#include "services/Logout.h"

#include "platform/AppError.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/Paths.h"
#include "platform/PreferenceStore.h"
#include "services/ChainState.h"
#include "services/KeyFile.h"
#include "services/NodeList.h"
#include "services/Settings.h"

QString Logout::partName(Part part)
{
    switch (part) {
    case Part::privateKey: return QStringLiteral("the private key");
    case Part::recoveryWords: return QStringLiteral("the recovery words");
    case Part::miningAccount: return QStringLiteral("the private key in the mining node's accounts file");
    case Part::history: return QStringLiteral("the account's history kept for quick refreshes");
    case Part::labels: return QStringLiteral("the transaction labels");
    case Part::contacts: return QStringLiteral("the contacts");
    case Part::preferences: break;
    }
    return QStringLiteral("the preferences");
}

std::vector<Logout::Step> Logout::steps(PreferenceStore &preferences, CredentialStore &credentials,
                                        const Settings &settings)
{
    // Read now: the preferences that hold it go in a later step.
    const QString publicKey = preferences.string(PrefKey::publicKey).value_or(QString());
    const QString accountsFile = settings.accountsFile;
    const QStringList defaultNodes = settings.defaultNodeUrls;
    std::vector<Step> steps;
    steps.push_back({Part::privateKey,
                     [&credentials]() -> QCoro::Task<void> { co_await credentials.remove(PrefKey::privateKey); }});
    steps.push_back({Part::recoveryWords,
                     [&credentials]() -> QCoro::Task<void> { co_await credentials.remove(PrefKey::passkey); }});
    steps.push_back({Part::miningAccount,
                     [accountsFile, publicKey]() -> QCoro::Task<void> {
                         if (!publicKey.isEmpty())
                             KeyFile::remove(accountsFile, publicKey);
                         co_return;
                     }});
    steps.push_back({Part::history,
                     [chainState = ChainStateFile(settings.chainStateFile)]() -> QCoro::Task<void> {
                         if (!chainState.remove())
                             throw AppError(QStringLiteral("Could not remove ") + chainState.path());
                         co_return;
                     }});
    // Removed whole: it serves the one account on this computer, and an entry of another address
    // is what an earlier logout failed to remove.
    steps.push_back({Part::labels,
                     [labels = settings.labelsFile]() -> QCoro::Task<void> {
                         if (!removeFile(labels))
                             throw AppError(QStringLiteral("Could not remove ") + labels);
                         co_return;
                     }});
    // Removed whole, as the labels are: they belong to the one account on this computer.
    steps.push_back({Part::contacts,
                     [contacts = settings.contactsFile]() -> QCoro::Task<void> {
                         if (!removeFile(contacts))
                             throw AppError(QStringLiteral("Could not remove ") + contacts);
                         co_return;
                     }});
    steps.push_back({Part::preferences, [&preferences, defaultNodes]() -> QCoro::Task<void> {
                         // The language and the proxy are the person's, not the account's: they stay.
                         for (const PrefKey key : kAllPrefKeys)
                             if (!isComputerChoice(key))
                                 preferences.remove(key);
                         // As at start-up, so that an account set up next in this run can load.
                         NodeList::restoreStartList(preferences, defaultNodes);
                         if (!preferences.sync())
                             throw AppError(QStringLiteral("The preferences could not be saved"));
                         co_return;
                     }});
    return steps;
}

QCoro::Task<Logout::Outcome> Logout::run(std::vector<Step> steps)
{
    Outcome outcome;
    for (const Step &step : steps) {
        try {
            co_await step.run();
            outcome.started = true;
        } catch (const std::exception &e) {
            diag(QStringLiteral("Logout could not remove ") + partName(step.part) + QStringLiteral(": ") + errorText(e));
            outcome.failures.append({step.part, errorText(e)});
            if (!outcome.started)
                break;
        }
    }
    co_return outcome;
}
