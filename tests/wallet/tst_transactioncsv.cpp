/*
 * Data-driven QtTest cases for exactDecimal, isoUtc and transactionsCsv; each *_data slot lists
 * the rows and the slot of the same name fetches and compares them. Amounts must be plain decimal
 * digits that read back as the same double, and dates must be UTC ISO text with milliseconds only
 * when they are nonzero. The CSV cases cover quoting, CR LF row ends, the apostrophe guard on
 * formula-like values, labels and the contact column. Rows are built by helpers that fix the own
 * address and default to kWhole.
 */
#include "wallet/TransactionCsv.h"

#include <QtTest>

#include <charconv>
#include <limits>

namespace {
using Labels = QMap<QString, QString>;
// A UTC instant in whole seconds, used as the default time of every helper-built row.
const QDateTime kWhole = QDateTime::fromString(QStringLiteral("2026-12-16T17:16:05Z"), Qt::ISODate);

Transaction sent(const QString &to, double amount, const QString &id, const QDateTime &at = kWhole)
{
    // The last field is true for a sent transaction and false for a received one; "own" sits on
    // the sender side here and on the recipient side in received().
    return {QStringLiteral("own"), to, amount, at, id, true};
}
Transaction received(const QString &from, double amount, const QString &id, const QDateTime &at = kWhole)
{
    return {from, QStringLiteral("own"), amount, at, id, false};
}
// A payer wrote a time no date can show.
Transaction undated(const QString &from, double amount, const QString &id)
{
    return {from, QStringLiteral("own"), amount, Transaction::kUnknownTime, id, false};
}
} // namespace

class TransactionCsvTest : public QObject {
    Q_OBJECT

private slots:
    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The expected text has no trailing ".0" and no exponent; 0.1 + 0.2 shows all its digits
        // because it is a different double from 0.3.
        QTest::newRow("fraction") << 12.5 << "12.5";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
        // Plain digits are expected even where an exponent form would be shorter.
        QTest::newRow("small, no exponent") << 1e-8 << "0.00000001";
        QTest::newRow("large, no exponent") << 1e21 << "1000000000000000000000";
        QTest::newRow("many digits") << 123456789012.345 << "123456789012.345";
        QTest::newRow("negative") << -3.25 << "-3.25";
    }
    void amounts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(exactDecimal(value), text);
    }

    // The extremes of a double come out in plain digits that read back as the same value.
    void extremesReadBack()
    {
        // Covers the largest double, the smallest subnormal, a large power and a tiny negative
        // value.
        for (const double value : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 1e300,
                                   -1e-300}) {
            const QByteArray text = exactDecimal(value).toLatin1();
            QVERIFY2(!text.contains('e'), text.constData());
            double back = 0;
            const auto result = std::from_chars(text.constData(), text.constData() + text.size(), back);
            // The whole text must parse as a number, with nothing left over.
            QCOMPARE(result.ptr, text.constData() + text.size());
            QCOMPARE(back, value);
        }
    }

    void dates_data()
    {
        QTest::addColumn<QDateTime>("timestamp");
        QTest::addColumn<QString>("text");
        // Milliseconds appear only when they are nonzero, always as three digits, so 1 ms gives
        // ".001".
        QTest::newRow("whole seconds") << kWhole << "2026-12-16T17:16:05Z";
        QTest::newRow("milliseconds") << kWhole.addMSecs(250) << "2026-12-16T17:16:05.250Z";
        QTest::newRow("one millisecond") << kWhole.addMSecs(1) << "2026-12-16T17:16:05.001Z";
        // 00:46:05 at UTC+07:30 is 17:16:05 UTC on the day before.
        QTest::newRow("given with an offset") << QDateTime(QDate(2026, 12, 17), QTime(0, 46, 5), QTimeZone(7 * 3600 + 1800))
                                              << "2026-12-16T17:16:05Z";
        // -1500 ms from the epoch is 1.5 s before midnight, which gives 23:59:58.500.
        QTest::newRow("before 1970") << QDateTime::fromMSecsSinceEpoch(-1500, QTimeZone::utc()) << "1969-12-31T23:59:58.500Z";
        // An invalid time gives an empty text.
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void dates()
    {
        QFETCH(QDateTime, timestamp);
        QFETCH(QString, text);
        QCOMPARE(isoUtc(timestamp), text);
    }

    void csv_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<Labels>("labels"); // by transaction id
        QTest::addColumn<QByteArray>("expected");
        // Seven columns, and every line, the last one included, ends in CR LF.
        const QByteArray header = "date,direction,amount,counterparty,transaction_id,label,contact\r\n";
        QTest::newRow("no history") << QList<Transaction>{} << Labels{} << header;
        // Rows come out in the given order, each label is looked up by transaction id, and the
        // contact column stays empty because csv() passes no contact function. Adding 1500 ms to
        // kWhole gives 17:16:06.500.
        QTest::newRow("plain fields, in the given order")
            << QList<Transaction>{received("alice", 10.0, "t1"), sent("bob", 1e-8, "t2", kWhole.addMSecs(1500)),
                                  received("carol", 1e21, "t3")}
            << Labels{{"t2", "Rent"}}
            << header + "2026-12-16T17:16:05Z,received,10,alice,t1,,\r\n"
                        "2026-12-16T17:16:06.500Z,sent,0.00000001,bob,t2,Rent,\r\n"
                        "2026-12-16T17:16:05Z,received,1000000000000000000000,carol,t3,,\r\n";
        // A field with a comma is wrapped in double quotes.
        QTest::newRow("comma") << QList<Transaction>{sent("a,b", 0.1, "t")} << Labels{{"t", "Rent, May"}}
                               << header + "2026-12-16T17:16:05Z,sent,0.1,\"a,b\",t,\"Rent, May\",\r\n";
        // An inner double quote is doubled inside a quoted field, so an id that is one quote
        // character becomes four quote characters.
        QTest::newRow("quotes doubled") << QList<Transaction>{received("say \"hi\"", 12.5, "\"")}
                                        << Labels{{"\"", "the \"flat\""}}
                                        << header + "2026-12-16T17:16:05Z,received,12.5,\"say \"\"hi\"\"\",\"\"\"\","
                                                    "\"the \"\"flat\"\"\",\r\n";
        // A line feed, CR LF or lone CR in the counterparty or id is kept and the field is quoted.
        QTest::newRow("line feed") << QList<Transaction>{sent("two\nlines", 0.1, "t")} << Labels{}
                                   << header + "2026-12-16T17:16:05Z,sent,0.1,\"two\nlines\",t,,\r\n";
        QTest::newRow("CR LF") << QList<Transaction>{sent("a", 0.1, "x\r\ny")} << Labels{}
                               << header + "2026-12-16T17:16:05Z,sent,0.1,a,\"x\r\ny\",,\r\n";
        QTest::newRow("lone CR") << QList<Transaction>{sent("a\rb", 0.1, "t")} << Labels{}
                                 << header + "2026-12-16T17:16:05Z,sent,0.1,\"a\rb\",t,,\r\n";
        // Unlike other fields, a label loses its line breaks: CR LF becomes one space and the
        // trailing LF goes.
        QTest::newRow("a label is one line") << QList<Transaction>{sent("a", 0.1, "t")} << Labels{{"t", "Rent\r\nMay\n"}}
                                             << header + "2026-12-16T17:16:05Z,sent,0.1,a,t,Rent May,\r\n";
        // Leading and trailing spaces and semicolons alone do not cause quoting.
        QTest::newRow("spaces and semicolons stay bare") << QList<Transaction>{sent(" a;b ", 0.1, "t")}
                                                         << Labels{{"t", "a;b"}}
                                                         << header + "2026-12-16T17:16:05Z,sent,0.1, a;b ,t,a;b,\r\n";
        // A counterparty, id or label that starts with =, @, +, - or a tab gets a leading
        // apostrophe, and quoting applies afterwards, so the quotes enclose the apostrophe; "a=b"
        // is left alone because its = is not first.
        QTest::newRow("formula-like values stay text")
            << QList<Transaction>{received("=HYPERLINK(\"http://x.example\")", 0.1, "@SUM(A1)"),
                                  sent("+1", 0.1, "-1"), sent("a=b", 0.1, "\tt")}
            << Labels{{"@SUM(A1)", "=1+1"}, {"-1", "@here, -2"}, {"\tt", "+"}}
            << header + "2026-12-16T17:16:05Z,received,0.1,\"'=HYPERLINK(\"\"http://x.example\"\")\",'@SUM(A1),'=1+1,\r\n"
                        "2026-12-16T17:16:05Z,sent,0.1,'+1,'-1,\"'@here, -2\",\r\n"
                        "2026-12-16T17:16:05Z,sent,0.1,a=b,'\tt,'+,\r\n";
        // An unknown time leaves only the date field empty.
        QTest::newRow("unknown time: no date, the rest as any row")
            << QList<Transaction>{received("alice", 10.0, "t1"), undated("bob", 2.5, "t2"), sent("carol", 1.0, "t3")}
            << Labels{{"t2", "Gift"}}
            << header + "2026-12-16T17:16:05Z,received,10,alice,t1,,\r\n"
                        ",received,2.5,bob,t2,Gift,\r\n"
                        "2026-12-16T17:16:05Z,sent,1,carol,t3,,\r\n";
        // Non-ASCII text comes out as its UTF-8 bytes.
        QTest::newRow("UTF-8") << QList<Transaction>{received(QStringLiteral("Zoë €"), 0.1, "t")}
                               << Labels{{"t", QStringLiteral("Café ☕")}}
                               << header + "2026-12-16T17:16:05Z,received,0.1,Zo\xc3\xab \xe2\x82\xac,t,"
                                           "Caf\xc3\xa9 \xe2\x98\x95,\r\n";
    }
    void csv()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(Labels, labels);
        QFETCH(QByteArray, expected);
        // A transaction with no label gets an empty QString from QMap::value, which gives an empty
        // label field.
        QCOMPARE(transactionsCsv(transactions, [&](const Transaction &t) { return labels.value(t.transactionId()); }),
                 expected);
    }

    // The counterparty's contact name, last, under the same guard; without one the column is empty.
    void contactColumn_data()
    {
        QTest::addColumn<QList<Transaction>>("transactions");
        QTest::addColumn<Labels>("contacts"); // by counterparty
        QTest::addColumn<QByteArray>("expected");
        const QByteArray header = "date,direction,amount,counterparty,transaction_id,label,contact\r\n";
        // Contacts are looked up by counterparty(t), so alice's received row gets "Alice"; labelOf
        // gives "Rent" only for t1.
        QTest::newRow("named and not")
            << QList<Transaction>{received("alice", 10.0, "t1"), sent("bob", 1.5, "t2")} << Labels{{"alice", "Alice"}}
            << header + "2026-12-16T17:16:05Z,received,10,alice,t1,Rent,Alice\r\n"
                        "2026-12-16T17:16:05Z,sent,1.5,bob,t2,,\r\n";
        // The contact column is quoted and its quotes doubled, the same as the other fields.
        QTest::newRow("comma and quotes") << QList<Transaction>{sent("bob", 1.5, "t2")}
                                          << Labels{{"bob", "Smith, \"Bob\""}}
                                          << header + "2026-12-16T17:16:05Z,sent,1.5,bob,t2,,\"Smith, \"\"Bob\"\"\"\r\n";
        // "-Carol" is guarded as well, as a leading minus is in the other columns.
        QTest::newRow("formula-like names stay text")
            << QList<Transaction>{sent("a", 0.1, "t2"), sent("b", 0.1, "t3"), sent("c", 0.1, "t4")}
            << Labels{{"a", "=1+1"}, {"b", "@Bob"}, {"c", "-Carol"}}
            << header + "2026-12-16T17:16:05Z,sent,0.1,a,t2,,'=1+1\r\n"
                        "2026-12-16T17:16:05Z,sent,0.1,b,t3,,'@Bob\r\n"
                        "2026-12-16T17:16:05Z,sent,0.1,c,t4,,'-Carol\r\n";
    }
    void contactColumn()
    {
        QFETCH(QList<Transaction>, transactions);
        QFETCH(Labels, contacts);
        QFETCH(QByteArray, expected);
        const auto labelOf = [](const Transaction &t) { return t.transactionId() == "t1" ? QStringLiteral("Rent") : QString(); };
        QCOMPARE(transactionsCsv(transactions, labelOf, [&](const Transaction &t) { return contacts.value(counterparty(t)); }),
                 expected);
    }
};

// No application object; these cases need no event loop.
QTEST_APPLESS_MAIN(TransactionCsvTest)
#include "tst_transactioncsv.moc"
