#include "services/PaymentRequest.h"

#include <QtTest>

namespace {
const QString kAddress = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
const QString kLink = QStringLiteral("ovn:") + kAddress;

// A link exactly `length` characters long, its message filling the rest.
QString linkOfLength(qsizetype length)
{
    const QString start = kLink + QStringLiteral("?message=");
    return start + QString(length - start.size(), u'x');
}

PaymentRequest request(const QString &amount, const QString &label, const QString &message)
{
    PaymentRequest request{kAddress, std::nullopt, label, message};
    if (!amount.isEmpty())
        request.amount = std::get<PaymentAmount>(PaymentAmount::read(amount));
    return request;
}
} // namespace

class PaymentRequestTest : public QObject {
    Q_OBJECT

private slots:
    // What a link from outside fills in; the amount column is the text the form gets.
    void parses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("amount"); // empty: none
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::newRow("address only") << kLink << "" << "" << "";
        QTest::newRow("scheme upper-cased, as in QR codes") << "OVN:" + kAddress << "" << "" << "";
        QTest::newRow("double slash") << "ovn://" + kAddress + "?amount=1" << "1" << "" << "";
        QTest::newRow("white space around it") << " \t" + kLink + "?amount=2\r\n" << "2" << "" << "";
        QTest::newRow("every part") << kLink + "?amount=12.5&label=Shop&message=Order%2042" << "12.5" << "Shop"
                                    << "Order 42";
        QTest::newRow("leading and trailing zeros") << kLink + "?amount=007.50000000" << "7.5" << "" << "";
        QTest::newRow("smallest step") << kLink + "?amount=0.00000001" << "0.00000001" << "" << "";
        QTest::newRow("large but exact") << kLink + "?amount=123456789012.5" << "123456789012.5" << "" << "";
        QTest::newRow("percent-encoded amount") << kLink + "?amount=1%2E5" << "1.5" << "" << "";
        QTest::newRow("UTF-8 encoded") << kLink + "?label=J%C3%BCrgen&message=%E6%9D%B1%E4%BA%AC%20%F0%9F%8E%89"
                                       << "" << QStringLiteral("Jürgen") << QStringLiteral("東京 🎉");
        QTest::newRow("unencoded text") << kLink + QStringLiteral("?label=Jürgen Weiß/#1") << ""
                                        << QStringLiteral("Jürgen Weiß/#1") << "";
        QTest::newRow("plus stays a plus") << kLink + "?message=1+1" << "" << "" << "1+1";
        QTest::newRow("equals sign in a value") << kLink + "?message=a=b" << "" << "" << "a=b";
        QTest::newRow("names in any case") << kLink + "?AMOUNT=3&Label=x" << "3" << "x" << "";
        QTest::newRow("unknown parameters ignored, repeated too") << kLink + "?foo=1&amount=4&foo=2&required=x"
                                                                  << "4" << "" << "";
        QTest::newRow("empty query and pieces") << kLink + "?&&amount=5&" << "5" << "" << "";
        QTest::newRow("empty question mark") << kLink + "?" << "" << "" << "";
        QTest::newRow("name without value") << kLink + "?label&message=" << "" << "" << "";
        QTest::newRow("controls become spaces") << kLink + "?message=%20a%0Ab%09c%0D%0Ad%C2%85e%E2%80%A8f%00g%0A"
                                                << "" << "" << "a b c d e f g";
        QTest::newRow("bidirectional controls removed")
            << kLink + QStringLiteral("?label=%E2%80%AEevil%E2%81%A6x%E2%80%8F&message=a\u202Eb") << "" << "evilx"
            << "ab";
        QTest::newRow("longest link") << linkOfLength(PaymentRequest::kMaxLinkLength) << "" << ""
                                      << QString(PaymentRequest::kMaxLinkLength - kLink.size() - 9, u'x');
    }
    void parses()
    {
        QFETCH(QString, link);
        QFETCH(QString, amount);
        QFETCH(QString, label);
        QFETCH(QString, message);
        const auto parsed = PaymentRequest::parse(link);
        const auto *refusal = std::get_if<PaymentRefusal>(&parsed);
        QVERIFY2(!refusal, refusal ? qPrintable(refusal->text()) : "");
        const auto &got = std::get<PaymentRequest>(parsed);
        QCOMPARE(got.address, kAddress);
        QCOMPARE(got.amount ? got.amount->text : QString(), amount);
        if (got.amount)
            QCOMPARE(got.amount->value, amount.toDouble());
        QCOMPARE(got.label, label);
        QCOMPARE(got.message, message);
    }

    // Every refusal with the sentence the user reads; the first fault in the link is named.
    void refuses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("text");
        const QString amount = kLink + "?amount=";
        const QString invalid = QStringLiteral("This payment link has an invalid amount: ");
        QTest::newRow("too long") << linkOfLength(PaymentRequest::kMaxLinkLength + 1)
                                  << "This payment link is longer than 2048 characters";
        QTest::newRow("another scheme") << "bitcoin:" + kAddress << "This payment link is not an OVN link";
        QTest::newRow("web address") << "https://example.org/?ovn:" + kAddress << "This payment link is not an OVN link";
        QTest::newRow("bare address") << kAddress << "This payment link is not an OVN link";
        QTest::newRow("empty") << "" << "This payment link is not an OVN link";
        QTest::newRow("scheme only") << "ovn:" << "This payment link has no address";
        QTest::newRow("no address before the query") << "ovn:?amount=1" << "This payment link has no address";
        QTest::newRow("upper-case address") << "ovn:" + kAddress.toUpper()
                                            << "This payment link has an address of the wrong form";
        QTest::newRow("short address") << "ovn:" + kAddress.chopped(1) << "This payment link has an address of the wrong form";
        QTest::newRow("encoded address") << "ovn:%33" + kAddress.mid(1)
                                         << "This payment link has an address of the wrong form";
        QTest::newRow("path after the address") << kLink + "/" << "This payment link has an address of the wrong form";
        QTest::newRow("exponent") << amount + "1e3" << invalid + "it has an exponent";
        QTest::newRow("exponent with a sign, no digits before") << amount + ".5E-2" << invalid + "it has an exponent";
        QTest::newRow("negative") << amount + "-1" << invalid + "it has a sign";
        QTest::newRow("plus sign") << amount + "+1" << invalid + "it has a sign";
        QTest::newRow("grouping with commas") << amount + "1,000,000.5" << invalid + "it has digit grouping";
        QTest::newRow("grouping with spaces") << amount + "1%20000" << invalid + "it has digit grouping";
        QTest::newRow("grouping with apostrophes") << amount + "12'345" << invalid + "it has digit grouping";
        QTest::newRow("decimal comma") << amount + "1,5" << invalid + "it has a decimal comma";
        QTest::newRow("empty amount") << amount << invalid + "it is empty";
        QTest::newRow("amount without equals sign") << kLink + "?amount" << invalid + "it is empty";
        QTest::newRow("nine decimals") << amount + "0.000000001" << invalid + "it has more than 8 decimals";
        QTest::newRow("zero") << amount + "0.00" << invalid + "it is zero";
        QTest::newRow("beyond exact doubles") << amount + "9007199254740993" << invalid + "it is too large to be exact";
        QTest::newRow("beyond any double") << amount + "1" + QString(400, u'0') << invalid + "it is too large to be exact";
        QTest::newRow("infinity") << amount + "Infinity" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("NaN") << amount + "NaN" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("hexadecimal") << amount + "0x10" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("no digit before the point") << amount + ".5" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("no digit after the point") << amount + "1." << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("two points") << amount + "1.2.3" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("unit after the number") << amount + "5OVN" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("cut UTF-8") << kLink + "?label=%E2%82" << "This payment link has a badly encoded label";
        QTest::newRow("overlong UTF-8") << kLink + "?message=%C0%AF" << "This payment link has a badly encoded message";
        QTest::newRow("encoded surrogate") << kLink + "?message=%ED%A0%80" << "This payment link has a badly encoded message";
        QTest::newRow("not hexadecimal") << kLink + "?label=%zz" << "This payment link has a badly encoded label";
        QTest::newRow("cut escape") << kLink + "?label=ab%4" << "This payment link has a badly encoded label";
        QTest::newRow("escape sign at the end") << kLink + "?label=%" << "This payment link has a badly encoded label";
        QTest::newRow("encoded amount not UTF-8") << amount + "%FF" << "This payment link has a badly encoded amount";
        QTest::newRow("lone surrogate") << kLink + "?label=" + QChar(0xd800) << "This payment link is not valid text";
        QTest::newRow("amount twice") << amount + "1&amount=1" << "This payment link names amount more than once";
        QTest::newRow("label twice in two cases") << kLink + "?label=a&LABEL=b" << "This payment link names label more than once";
        QTest::newRow("message twice, once empty") << kLink + "?message&message=x"
                                                   << "This payment link names message more than once";
        QTest::newRow("required extension") << kLink + "?amount=1&req-refund=x"
                                            << "This payment link needs a feature this wallet does not have (req-refund)";
        QTest::newRow("required extension, upper-case") << kLink + "?REQ-X"
                                                        << "This payment link needs a feature this wallet does not have (REQ-X)";
        QTest::newRow("required extension with controls")
            << kLink + QStringLiteral("?req-\x1b[2J\u202Ex=1")
            << QStringLiteral("This payment link needs a feature this wallet does not have (req-\\x1b[2J\\u202ex)");
        QTest::newRow("required extension with a long name")
            << kLink + "?req-" + QString(100, u'a')
            << "This payment link needs a feature this wallet does not have (req-" + QString(36, u'a') + QChar(0x2026) + ")";
    }
    void refuses()
    {
        QFETCH(QString, link);
        QFETCH(QString, text);
        const auto parsed = PaymentRequest::parse(link);
        QVERIFY(std::holds_alternative<PaymentRefusal>(parsed));
        QCOMPARE(std::get<PaymentRefusal>(parsed).text(), text);
    }

    // The link written for a request, and the same request read back from it.
    void roundTrips_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("link");
        QTest::newRow("address only") << "" << "" << "" << kLink;
        QTest::newRow("amount") << "12.5" << "" << "" << kLink + "?amount=12.5";
        QTest::newRow("smallest step, no exponent") << "0.00000001" << "" << "" << kLink + "?amount=0.00000001";
        QTest::newRow("large, no exponent") << "100000000000000000000" << "" << ""
                                            << kLink + "?amount=100000000000000000000";
        QTest::newRow("unreserved characters kept") << "" << "AZaz09-._~" << "" << kLink + "?label=AZaz09-._~";
        QTest::newRow("reserved characters") << "" << "Rent & food = 50% / May?#+!*'();:@,$[]" << ""
                                             << kLink + "?label=Rent%20%26%20food%20%3D%2050%25%20%2F%20May%3F%23%2B%21%2A%27%28%29%3B%3A%40%2C%24%5B%5D";
        QTest::newRow("non-ASCII") << "" << "" << QStringLiteral("Für Jürgen – 東京 🎉")
                                   << kLink + "?message=F%C3%BCr%20J%C3%BCrgen%20%E2%80%93%20%E6%9D%B1%E4%BA%AC%20%F0%9F%8E%89";
        QTest::newRow("every part, in order") << "0.3" << "Café" << "Order #7" << kLink + "?amount=0.3&label=Caf%C3%A9&message=Order%20%237";
    }
    void roundTrips()
    {
        QFETCH(QString, amount);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(QString, link);
        const PaymentRequest written = request(amount, label, message);
        QCOMPARE(written.toLink(), link);
        const auto parsed = PaymentRequest::parse(link);
        QVERIFY(std::holds_alternative<PaymentRequest>(parsed));
        QCOMPARE(std::get<PaymentRequest>(parsed), written);
    }

};

QTEST_GUILESS_MAIN(PaymentRequestTest)
#include "tst_paymentrequest.moc"
