#include "gui/widgets/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

using namespace std::chrono_literals;

class SecretClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void markedSecretAndClearedInTime()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        copySecret(QStringLiteral("alpha beta gamma"), 100ms);
        QCOMPARE(clipboard->text(), "alpha beta gamma");
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), "secret");
        QTRY_COMPARE(clipboard->text(), QString());
    }

    void somethingCopiedSinceStays()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        copySecret(QStringLiteral("alpha beta gamma"), 100ms);
        clipboard->setText(QStringLiteral("an address"));
        QTest::qWait(300);
        QCOMPARE(clipboard->text(), "an address");
    }
};

QTEST_MAIN(SecretClipboardTest)
#include "tst_secretclipboard.moc"
