/*
 * Checks the clipboard helpers for secrets on the real system clipboard. copySecret places the
 * text with the x-kde-passwordManagerHint entry set to "secret" and takes it away after a delay.
 * Locking (clearCopiedSecret) or quitting the application takes it away too, but text copied after
 * the secret must survive all of these.
 */
#include "gui/widgets/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

class SecretClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void markedSecretAndClearedInTime()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // A 100 ms delay keeps the clearing well inside the default wait of the retrying compare
        // below.
        copySecret(QStringLiteral("alpha beta gamma"), 100ms);
        QCOMPARE(clipboard->text(), "alpha beta gamma");
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), "secret");
        QTRY_COMPARE(clipboard->text(), QString());
    }

    // Taken off when the wallet locks or quits, unless something else was copied since.
    void clearedWithTheWallet_data()
    {
        QTest::addColumn<bool>("quit"); // else the lock's clearCopiedSecret()
        QTest::addColumn<bool>("copiedSince");
        QTest::newRow("lock") << false << false;
        QTest::newRow("lock, an address copied since") << false << true;
        QTest::newRow("quit") << true << false;
        QTest::newRow("quit, an address copied since") << true << true;
    }
    void clearedWithTheWallet()
    {
        QFETCH(bool, quit);
        QFETCH(bool, copiedSince);
        QClipboard *clipboard = QGuiApplication::clipboard();
        copySecret(QStringLiteral("alpha beta gamma"));
        if (copiedSince)
            clipboard->setText(QStringLiteral("an address"));
        if (quit) {
            // The real way out: the event loop ends and the application says it is leaving.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            // exec() returns once the queued quit has run, so the test goes through a real end of
            // the event loop rather than a direct call.
            QCoreApplication::exec();
        } else {
            clearCopiedSecret();
        }
        QCOMPARE(clipboard->text(), copiedSince ? QStringLiteral("an address") : QString());
    }

    void somethingCopiedSinceStays()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        copySecret(QStringLiteral("alpha beta gamma"), 100ms);
        clipboard->setText(QStringLiteral("an address"));
        // Three times the 100 ms delay, so a clear that had fired would show here.
        QTest::qWait(300);
        QCOMPARE(clipboard->text(), "an address");
    }
};

QTEST_MAIN(SecretClipboardTest)
#include "tst_secretclipboard.moc"
