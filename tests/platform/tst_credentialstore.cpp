#include "platform/CredentialStore.h"
#include "support/RunTask.h"

#include <QtTest>

// Against the real Secret Service of the test session (scripts/test starts one).
class CredentialStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a Secret Service; run through scripts/test");
    }

    void writeReadDeleteBothSecrets()
    {
        // A service name of its own keeps the user's real entries out of reach.
        KeychainCredentialStore store(QStringLiteral("OrvanWalletTest"));
        const QString key = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
        const QStringList words{"abandon", "ability", "able", "about", "above", "absent"};

        runTask(store.write(PrefKey::privateKey, key));
        runTask(store.writeList(PrefKey::passkey, words));
        QCOMPARE(runTask(store.read(PrefKey::privateKey)), std::optional<QString>(key));
        QCOMPARE(runTask(store.readList(PrefKey::passkey)), std::optional<QStringList>(words));

        runTask(store.write(PrefKey::privateKey, QStringLiteral("replaced")));
        QCOMPARE(runTask(store.read(PrefKey::privateKey)), std::optional<QString>("replaced"));

        runTask(store.remove(PrefKey::privateKey));
        runTask(store.remove(PrefKey::passkey));
        QCOMPARE(runTask(store.read(PrefKey::privateKey)), std::nullopt);
        QCOMPARE(runTask(store.readList(PrefKey::passkey)), std::nullopt);
        runTask(store.remove(PrefKey::passkey)); // removing what is gone is no failure
    }
};

QTEST_GUILESS_MAIN(CredentialStoreTest)
#include "tst_credentialstore.moc"
