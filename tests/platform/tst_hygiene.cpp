#include "platform/CoreDumps.h"
#include "platform/Diag.h"
#include "platform/Paths.h"
#include "platform/PreferenceStore.h"
#include "support/DiagCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The bytes `write` sends to standard output, read back from a file put in its place.
QByteArray standardOutputOf(const std::function<void()> &write)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    write();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

// True when `text` holds a character a terminal would act on rather than show.
bool hasControls(const QString &text)
{
    for (const uint c : text.toUcs4())
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
            || c == 0x200e || c == 0x200f || c == 0x061c)
            return true;
    return false;
}
} // namespace

// Owner-only files, harmless diagnostics and no core files: what protects secrets around the wallet.
class HygieneTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // A fresh home before anything asks for a path; the user's store is the real one, in it.
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".local/share"))));
        ::umask(022);
    }

    void preferencesOwnerOnlyFromFirstWrite()
    {
        const QString folder = m_home.filePath(QStringLiteral(".config/Orvan"));
        const QString file = folder + QStringLiteral("/OrvanWallet.conf");
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral(".config"))));
        {
            PreferenceStore store;
            store.setString(PrefKey::password, QStringLiteral("record"));
            // QSettings's own deferred write, not ours.
            QCoreApplication::processEvents();
            QTRY_VERIFY(QFile(file).size() > 0);
            QCOMPARE(modeOf(file), 0600);
            QCOMPARE(modeOf(folder), 0700);
            store.setBool(PrefKey::accountCreated, true);
            QVERIFY(store.sync());
            QCOMPARE(modeOf(file), 0600);
        }
        // A later run, and a file something else removed meanwhile.
        PreferenceStore again;
        QCOMPARE(again.string(PrefKey::password), std::optional<QString>("record"));
        QVERIFY(QFile::remove(file));
        again.setString(PrefKey::publicKey, QStringLiteral("address"));
        QVERIFY(again.sync());
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(modeOf(folder), 0700);
    }

    void widerModesNarrowedAtStart_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::newRow("umask 022") << 0644 << 0755;
        QTest::newRow("all") << 0666 << 0777;
        QTest::newRow("group only") << 0640 << 0750;
    }

    void widerModesNarrowedAtStart()
    {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        const QString folder = m_home.filePath(QStringLiteral(".config/Orvan"));
        const QString file = folder + QStringLiteral("/OrvanWallet.conf");
        const QString data = m_home.filePath(QStringLiteral(".local/share/Orvan/OrvanWallet"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(data));
        {
            QFile create(file);
            QVERIFY(create.open(QIODevice::Append));
        }
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(data).constData(), mode_t(folderMode)) == 0);

        PreferenceStore store;
        QVERIFY(makeOwnerOnlyFolder(data));
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(data), 0700);
    }

    void foldersMadeOwnerOnly()
    {
        // Every folder made on the way is 0700, also those writeOwnerOnly makes for its file.
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("share/Orvan/OrvanWallet"));
        QVERIFY(makeOwnerOnlyFolder(data));
        for (const QString &made : {dir.filePath(QStringLiteral("share")), dir.filePath(QStringLiteral("share/Orvan")), data})
            QCOMPARE(modeOf(made), 0700);

        const QString state = dir.filePath(QStringLiteral("other/chain-state.json"));
        QCOMPARE(writeOwnerOnly(state, "{}"), QString());
        QCOMPARE(modeOf(state), 0600);
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("other"))), 0700);
        QCOMPARE(writeOwnerOnly(state, "{ }"), QString());
        QCOMPARE(modeOf(state), 0600);
    }

    void explicitStoreFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("made/preferences.ini"));
        PreferenceStore store(file);
        store.setBool(PrefKey::accountCreated, true);
        QVERIFY(store.sync());
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("made"))), 0700);
    }

    void diagnosticsEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("clear screen") << QStringLiteral("node \x1b[2J answered") << QStringLiteral("node \\x1b[2J answered");
        QTest::newRow("carriage return") << QStringLiteral("ok\rFAKE") << QStringLiteral("ok\\rFAKE");
        QTest::newRow("line break") << QStringLiteral("one\ntwo") << QStringLiteral("one\\ntwo");
        QTest::newRow("bell") << QStringLiteral("ring\a") << QStringLiteral("ring\\x07");
        QTest::newRow("nul and del") << QStringView(u"a\u0000b\u007f", 4).toString() << QStringLiteral("a\\x00b\\x7f");
        QTest::newRow("right-to-left override") << QString::fromUtf16(u"http://a\u202Egnp.exe")
                                                << QStringLiteral("http://a\\u202egnp.exe");
        QTest::newRow("isolates and marks") << QString::fromUtf16(u"\u2066x\u2069\u200E\u200F\u061C")
                                            << QStringLiteral("\\u2066x\\u2069\\u200e\\u200f\\u061c");
        QTest::newRow("C1 control sequence introducer") << QString::fromUtf16(u"x\u009B31m")
                                                        << QStringLiteral("x\\x9b31m");
        QTest::newRow("node login dropped") << QStringLiteral("from http://node-user:node-pass@127.0.0.1:1/nodes")
                                            << QStringLiteral("from http://127.0.0.1:1/nodes");
        QTest::newRow("proxy login dropped") << QStringLiteral("via socks5://u:p@ss@proxy:1080 ok")
                                             << QStringLiteral("via socks5://proxy:1080 ok");
        QTest::newRow("plain text kept") << QString::fromUtf16(u"Grüße, 東京 \\x1b")
                                         << QString::fromUtf16(u"Grüße, 東京 \\x1b");
    }

    void diagnosticsEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        DiagCapture capture;
        const QByteArray out = standardOutputOf([&] { diag(QStringLiteral("Node answer: ") + text); });
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("Node answer: ") + written});
        QCOMPARE(out, (QStringLiteral("Node answer: ") + written + u'\n').toUtf8());
        QVERIFY(!hasControls(QString::fromUtf8(out.chopped(1))));
    }

    // The report keeps a bounded tail: the newest lines, Qt's messages among them, each cut to
    // its bound, while the handler installed before still gets every message.
    void recentLinesBounded()
    {
        static QStringList passedOn;
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { passedOn.append(message); });
        keepQtMessages();
        keepQtMessages(); // a second call does not wrap the handler twice
        standardOutputOf([] {
            for (int i = 0; i < kRecentLines + 20; ++i)
                diag(QStringLiteral("line %1").arg(i));
            qWarning("a warning \x1b[2J from Qt");
            diag(QString(kRecentLineLength + 50, u'x'));
        });
        const QStringList recent = recentDiagnostics();
        QCOMPARE(recent.size(), kRecentLines);
        QCOMPARE(recent.first(), QStringLiteral("line 22"));
        QCOMPARE(recent.at(recent.size() - 2), QStringLiteral("Qt warning: a warning \\x1b[2J from Qt"));
        QCOMPARE(recent.last(), QString(kRecentLineLength, u'x'));
        QCOMPARE(passedOn, QStringList{QStringLiteral("a warning \x1b[2J from Qt")});
        qInstallMessageHandler(before);
    }

    // Last: the process stays undumpable afterwards.
    void coreDumpsDisabled()
    {
        QVERIFY(disableCoreDumps());
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_CORE, &limit), 0);
        QCOMPARE(limit.rlim_cur, rlim_t(0));
        QCOMPARE(limit.rlim_max, rlim_t(0));
    }
};

QTEST_GUILESS_MAIN(HygieneTest)
#include "tst_hygiene.moc"
