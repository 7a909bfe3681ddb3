#include "platform/PreferenceStore.h"
#include "services/LocalPassword.h"
#include "services/PasswordRecord.h"
#include "support/RunTask.h"

#include <QtTest>

#include <memory>

// The unlock password's service: one record per set or change, checked and made on the thread
// pool, and the record before kept whenever the new one cannot reach the disk.
class LocalPasswordTest : public QObject {
    Q_OBJECT

    const QString kOld = QStringLiteral("old secret ✓");
    const QString kNew = QStringLiteral("new secret");

    QString folder() const { return m_dir.filePath(QStringLiteral("config")); }
    // From now on the store's folder is a file: nothing more reaches the disk.
    void breakTheDisk()
    {
        QDir(folder()).removeRecursively();
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

private slots:
    void init()
    {
        m_password.reset();
        m_store.reset();
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
        QVERIFY(QDir().mkpath(folder()));
        m_store = std::make_unique<PreferenceStore>(folder() + QStringLiteral("/preferences.ini"));
        m_password = std::make_unique<LocalPassword>(*m_store);
    }

    void setAndVerify()
    {
        QVERIFY(!m_password->isSet());
        QVERIFY(!runTask(m_password->verify(QString())));
        runTask(m_password->set(kOld));
        QVERIFY(m_password->isSet());
        const QString record = m_store->string(PrefKey::password).value_or(QString());
        QVERIFY(PasswordRecord::verify(record, kOld));
        // On disk, as the next start reads it: a copy, which this process has never cached.
        const QString copy = m_dir.filePath(QStringLiteral("on-disk.ini"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(folder() + QStringLiteral("/preferences.ini"), copy));
        QCOMPARE(PreferenceStore(copy).string(PrefKey::password), record);
        QVERIFY(runTask(m_password->verify(kOld)));
        for (const QString &wrong : {kOld + u' ', kOld.toUpper(), QString()})
            QVERIFY(!runTask(m_password->verify(wrong)));
    }

    // The hash holds a pool thread, never the caller's: the task waits for the event loop.
    void workIsOffTheCallersThread()
    {
        runTask(m_password->set(kOld));
        QCoro::Task<bool> checking = m_password->verify(kOld);
        QVERIFY(!checking.isReady());
        QVERIFY(runTask(std::move(checking)));
        QCoro::Task<void> setting = m_password->set(kNew);
        QVERIFY(!setting.isReady());
        runTask(std::move(setting));
    }

    void change_data()
    {
        QTest::addColumn<bool>("recorded");    // a record before the change
        QTest::addColumn<QString>("current");  // as typed
        QTest::addColumn<bool>("diskBreaks");  // the store cannot write from the change on
        QTest::addColumn<PasswordChange>("outcome");
        QTest::newRow("right password") << true << kOld << false << PasswordChange::changed;
        QTest::newRow("wrong password") << true << kOld + u' ' << false << PasswordChange::wrongPassword;
        QTest::newRow("no record, nothing asked") << false << QString() << false << PasswordChange::changed;
        QTest::newRow("store fails: old record back") << true << kOld << true << PasswordChange::notStored;
        QTest::newRow("store fails: still none") << false << QString() << true << PasswordChange::notStored;
    }
    void change()
    {
        QFETCH(bool, recorded);
        QFETCH(QString, current);
        QFETCH(bool, diskBreaks);
        QFETCH(PasswordChange, outcome);
        if (recorded)
            runTask(m_password->set(kOld));
        const std::optional<QString> before = m_store->string(PrefKey::password);
        if (diskBreaks)
            breakTheDisk();

        QCOMPARE(runTask(m_password->change(current, kNew)), outcome);
        const bool changed = outcome == PasswordChange::changed;
        if (!changed)
            QCOMPARE(m_store->string(PrefKey::password), before);
        QCOMPARE(runTask(m_password->verify(kNew)), changed);
        QCOMPARE(runTask(m_password->verify(kOld)), recorded && !changed);
    }

    void setFailsWhenTheDiskDoes()
    {
        runTask(m_password->set(kOld));
        breakTheDisk();
        const std::optional<QString> before = m_store->string(PrefKey::password);
        QCOMPARE(failureOf(m_password->set(kNew)), "Exception: The password could not be stored");
        QCOMPARE(m_store->string(PrefKey::password), before);
        QVERIFY(runTask(m_password->verify(kOld)));
        QVERIFY(!runTask(m_password->verify(kNew)));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<LocalPassword> m_password;
};

QTEST_GUILESS_MAIN(LocalPasswordTest)
#include "tst_localpassword.moc"
