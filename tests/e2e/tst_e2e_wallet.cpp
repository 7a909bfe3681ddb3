/*
 * Runs one account's whole life against a started devnet and the real Secret Service. Installation
 * bundles one wallet's preferences, keyring service, HTTP client and settings in a temporary
 * folder, and removes its stored secrets when it goes. Two installations each create an account,
 * see their starting balances, and one sends to the other. A third installation then restores the
 * first account from its words. DiagCapture covers the whole run so the test can check that
 * neither the private key nor a run of phrase words reached the output.
 */
#include "DevnetProcess.h"
#include "accounts/CreateWalletCubit.h"
#include "services/WalletService.h"
#include "support/DiagCapture.h"
#include "support/RunTask.h"
#include "wallet/WalletCubit.h"

#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "services/Settings.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// One wallet installation: its own preferences, and the real Secret Service under its own name.
struct Installation {
    // Members are built in declaration order, so dir exists before preferences takes its path. A
    // keyring service per name keeps alice, bob and restored apart in one Secret Service.
    Installation(const QString &name, const orvan::testing::DevnetProcess &devnet)
        : preferences(dir.filePath("preferences.ini")), credentials("OrvanWalletE2E-" + name), http({})
    {
        settings.defaultNodeUrls = devnet.nodeUrls();
        settings.keyServiceUrl = devnet.keyServiceUrl();
        settings.phraseServiceUrl = devnet.phraseServiceUrl();
        preferences.setStringList(PrefKey::nodes, settings.defaultNodeUrls);
        // The accounts file handed to CreateWalletCubit lives under this folder.
        QDir().mkpath(dir.filePath("server"));
        accounts = std::make_unique<CreateWalletCubit>(preferences, credentials, http, settings,
                                                       dir.filePath("server/accounts.json"));
    }
    ~Installation()
    {
        // Keeps runs from leaving keys behind in the real keyring.
        runTask(credentials.remove(PrefKey::privateKey));
        runTask(credentials.remove(PrefKey::passkey));
    }
    std::unique_ptr<WalletCubit> openWallet()
    {
        return std::make_unique<WalletCubit>(
            std::make_unique<WalletService>(preferences, credentials, http, settings), 1h, 2s);
    }
    // Reads the optional unchecked; it is called only after an account was created.
    QString address() const { return *preferences.string(PrefKey::publicKey); }

    QTemporaryDir dir;
    PreferenceStore preferences;
    KeychainCredentialStore credentials;
    HttpClient http;
    Settings settings;
    std::unique_ptr<CreateWalletCubit> accounts;
};

// Any state other than WalletLoaded after the fetch yields NaN, which compares unequal to every
// number, so a failed load fails the caller's QCOMPARE.
double loadedBalance(WalletCubit &wallet)
{
    runTask(wallet.getBalance());
    const auto *loaded = std::get_if<WalletLoaded>(&wallet.state());
    return loaded ? loaded->balance : std::numeric_limits<double>::quiet_NaN();
}
} // namespace

// The whole road against the real devnet: new account with its phrase, airdrop, a signed send
// broadcast to the nodes, both balances moved, and the account restored from its words.
class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the Secret Service of scripts/test");
        QVERIFY2(m_devnet.start(), qPrintable(m_devnet.errorString()));
    }

    void createSendRestore()
    {
        DiagCapture diag;
        Installation alice("alice", m_devnet), bob("bob", m_devnet);
        runTask(alice.accounts->generateAndStorePasskey());
        runTask(bob.accounts->generateAndStorePasskey());
        QCOMPARE(alice.accounts->state(), CreateWalletState::phraseKeyCreated);
        QCOMPARE(bob.accounts->state(), CreateWalletState::phraseKeyCreated);
        const QStringList words = *runTask(alice.credentials.readList(PrefKey::passkey));
        const QString alicePrivate = *runTask(alice.credentials.read(PrefKey::privateKey));
        QCOMPARE(words.size(), 24);

        auto aliceWallet = alice.openWallet();
        auto bobWallet = bob.openWallet();
        QCOMPARE(loadedBalance(*aliceWallet), 100.0);
        QCOMPARE(loadedBalance(*bobWallet), 100.0);

        const SendResult result = runTask(aliceWallet->sendTransaction(bob.address(), 12.5));
        QVERIFY2(result.kind == SendResult::Kind::sent, qPrintable(result.detail));
        QVERIFY(std::holds_alternative<WalletLoaded>(aliceWallet->state()));
        // 100 − 12.5 = 87.5 for alice and 100 + 12.5 = 112.5 for bob: the test expects the amount
        // to move with no fee.
        QCOMPARE(std::get<WalletLoaded>(aliceWallet->state()).balance, 87.5);
        QCOMPARE(loadedBalance(*bobWallet), 112.5);

        // More than the balance is refused by every node.
        QCOMPARE(runTask(aliceWallet->sendTransaction(bob.address(), 1000.0)).kind, SendResult::Kind::refused);
        // The refused send leaves alice's balance at 87.5.
        QCOMPARE(loadedBalance(*aliceWallet), 87.5);

        // The words bring back the same account on another installation.
        Installation restored("restored", m_devnet);
        runTask(restored.accounts->validatedPasskey(words));
        QCOMPARE(restored.accounts->state(), CreateWalletState::phraseKeyCreated);
        // Same words, same address and private key: the restore rebuilds the account instead of
        // making a new one.
        QCOMPARE(restored.address(), alice.address());
        QCOMPARE(*runTask(restored.credentials.read(PrefKey::privateKey)), alicePrivate);
        QCOMPARE(loadedBalance(*restored.openWallet()), 87.5);

        for (const QString &line : diag.lines()) {
            QVERIFY2(!line.contains(alicePrivate), "a private key reached the output");
            // Only the first three words joined are searched, so one common English word in the
            // output does not trip the check.
            QVERIFY2(!line.contains(words.mid(0, 3).join(u' ')), "recovery words reached the output");
        }
    }

private:
    orvan::testing::DevnetProcess m_devnet;
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_e2e_wallet.moc"
