#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class CredentialStore;
class PreferenceStore;
struct Settings;

// Takes the account off this computer, one removal after another. The first removal that fails
// while nothing is gone yet ends the logout with the account whole; once something is gone,
// half an account is of no use, so every later removal runs whatever failed before it.
namespace Logout {
// What a step removes; the screen names it in words.
enum class Part { privateKey, recoveryWords, miningAccount, history, labels, contacts, preferences };

// The part as the diagnostic line names it: "the recovery words".
QString partName(Part part);

struct Step {
    Part part;
    std::function<QCoro::Task<void>()> run;
};

struct Failure {
    Part part;
    QString error;
};

struct Outcome {
    // Whether any removal went through: the account is then no longer whole.
    bool started = false;
    // In the order of the steps.
    QList<Failure> failures;
};

// This account's removals, in order: the private key, the recovery words, the account's entry in
// the accounts file, the kept chain state, the transaction labels, the contacts, the preferences. The secrets
// go first, so that a keyring refusing leaves a whole account that the next start unlocks as
// before; the preferences go last, so that the address the accounts file is searched for is
// still known.
std::vector<Step> steps(PreferenceStore &preferences, CredentialStore &credentials, const Settings &settings);

// Runs the steps in order as described above. Never fails towards its caller.
QCoro::Task<Outcome> run(std::vector<Step> steps);
} // namespace Logout
