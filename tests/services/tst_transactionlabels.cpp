#include "platform/Json.h"
#include "services/TransactionLabels.h"
#include "support/DiagCapture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kOwn = QStringLiteral("own-address");
const QString kOther = QStringLiteral("other-address");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}
} // namespace

class TransactionLabelsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("transaction-labels.json"));
        QFile::remove(m_path);
    }

    // Written whole and owner-only at each change, read back by the next run; each account keeps
    // its own labels under the same id, and an empty label removes one.
    void roundTrip()
    {
        {
            TransactionLabels labels(m_path);
            QSignalSpy changed(&labels, &TransactionLabels::labelChanged);
            QVERIFY(!labels.setLabel(kOwn, "t1", "Rent"));
            QVERIFY(!labels.setLabel(kOwn, "t2", "Coffee"));
            QVERIFY(!labels.setLabel(kOther, "t1", "Other's rent"));
            QVERIFY(!labels.setLabel(kOwn, "t2", ""));
            QVERIFY(!labels.setLabel(kOwn, "t1", "Rent")); // unchanged: not written, not announced
            QCOMPARE(changed.size(), 4);
            QCOMPARE(changed.at(0), QVariantList({kOwn, "t1"}));
            QCOMPARE(QFile::permissions(m_path) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
                     QFile::ReadOwner | QFile::WriteOwner);
        }
        QCOMPARE(contents(m_path),
                 R"({"version":1,"accounts":{"other-address":{"t1":"Other's rent"},"own-address":{"t1":"Rent"}}})");
        TransactionLabels again(m_path);
        QCOMPARE(again.label(kOwn, "t1"), "Rent");
        QCOMPARE(again.label(kOwn, "t2"), QString());
        QCOMPARE(again.label(kOther, "t1"), "Other's rent");
        QVERIFY(!again.takeDamageNotice());
        // The account a history transaction belongs to is the own side of it.
        QCOMPARE(again.label(Transaction(kOther, kOwn, 1.0, {}, "t1", false)), "Rent");
        QCOMPARE(again.label(Transaction(kOther, kOwn, 1.0, {}, "t1", true)), "Other's rent");

        QVERIFY(!again.setLabel(kOwn, "t1", ""));
        QCOMPARE(contents(m_path), R"({"version":1,"accounts":{"other-address":{"t1":"Other's rent"}}})");
        QVERIFY(again.remove() && !QFile::exists(m_path));
    }

    // One line of at most 200, as typed, pasted or found in a file edited by hand.
    void cleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        const QString full(TransactionLabels::kMaxLength, u'a');
        QTest::newRow("plain") << "Rent, May \"flat\"" << "Rent, May \"flat\"";
        QTest::newRow("line feed") << "Rent\nMay" << "Rent May";
        QTest::newRow("CR LF runs") << "Rent\r\n\r\nMay" << "Rent May";
        QTest::newRow("tab and Unicode line separators") << "a\tb\u2028c\u2029d" << "a b c d";
        QTest::newRow("breaks around, trimmed") << "\n  Rent \r\n" << "Rent";
        QTest::newRow("only breaks: no label") << "\r\n\n" << "";
        QTest::newRow("at the limit") << full << full;
        QTest::newRow("cut at the limit") << full + "bcd" << full;
        QTest::newRow("no half of a pair at the cut")
            << QString(TransactionLabels::kMaxLength - 1, u'a') + QStringLiteral("\U0001F600") << QString(199, u'a');
    }
    void cleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(TransactionLabels::cleaned(typed), kept);
        // The store keeps the cleaned text whatever its caller sent, and so does the next run.
        {
            TransactionLabels labels(m_path);
            QVERIFY(!labels.setLabel(kOwn, "t1", typed));
            QCOMPARE(labels.label(kOwn, "t1"), kept);
        }
        QCOMPARE(TransactionLabels(m_path).label(kOwn, "t1"), kept);
        write(m_path, compactJson({{"version", 1}, {"accounts", {{"own-address", {{"t1", typed.toStdString()}}}}}}));
        QCOMPARE(TransactionLabels(m_path).label(kOwn, "t1"), kept);
    }

    // A file that is not a labels file is ignored, said once in a line that quotes nothing of
    // it, never stops a look-up, and the next save replaces it whole.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray(R"({"version":1,"accounts":{"own-address":{"t1":"secret note")")
                                  << "not valid JSON (at byte 59)";
        QTest::newRow("not an object") << QByteArray(R"(["secret note"])") << "not a JSON object";
        QTest::newRow("another version") << QByteArray(R"({"version":2,"accounts":{"own-address":{"t1":"secret note"}}})")
                                         << "of another version";
        QTest::newRow("accounts not an object") << QByteArray(R"({"version":1,"accounts":["secret note"]})")
                                                << "no accounts";
        QTest::newRow("an account not an object")
            << QByteArray(R"({"version":1,"accounts":{"own-address":"secret note"}})")
            << "an account's labels are not an object";
        QTest::newRow("a label not a text")
            << QByteArray(R"({"version":1,"accounts":{"own-address":{"t1":"secret note","t2":7}}})")
            << "a label is not a text";
    }
    void damagedFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        write(m_path, file);
        DiagCapture diag;
        TransactionLabels labels(m_path);
        QCOMPARE(labels.label(kOwn, "t1"), QString());
        QCOMPARE(labels.label(kOwn, "t1"), QString());
        QVERIFY(labels.takeDamageNotice());
        QVERIFY(!labels.takeDamageNotice());
        QCOMPARE(diag.lines(), QStringList(
            "Transaction labels ignored, the file is replaced at the next save: FormatException: " + reason));

        QVERIFY(!labels.setLabel(kOwn, "t2", "Coffee"));
        QCOMPARE(contents(m_path), R"({"version":1,"accounts":{"own-address":{"t2":"Coffee"}}})");
        TransactionLabels next(m_path);
        QCOMPARE(next.label(kOwn, "t2"), "Coffee");
        QVERIFY(!next.takeDamageNotice());
        QCOMPARE(diag.lines().size(), 1);
    }

    // A label that cannot be written is not kept either: what shows is what the next run reads.
    void failedSaveChangesNothing()
    {
        write(m_dir.filePath("a-file"), "");
        TransactionLabels labels(m_dir.filePath("a-file/transaction-labels.json"));
        QSignalSpy changed(&labels, &TransactionLabels::labelChanged);
        const std::optional<TransactionLabels::Refusal> refusal = labels.setLabel(kOwn, "t1", "Groceries");
        QVERIFY(refusal && !refusal->noId && !refusal->error.isEmpty());
        QCOMPARE(labels.label(kOwn, "t1"), QString());
        QCOMPARE(changed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TransactionLabelsTest)
#include "tst_transactionlabels.moc"
