/*
 * Checks PaymentRequest in both directions with Qt's data-driven tests. parses feeds links from
 * outside through PaymentRequest::parse and compares each resulting field. roundTrips builds a
 * request from form text, checks the exact link toLink writes, and then checks that parsing that
 * link gives back an equal request. Both share one fixed address and its ovn: link, so every
 * expected link in the tables is built from kLink and changes with it.
 */
#include "services/PaymentRequest.h"

#include <QtTest>

namespace {
const QString kAddress = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
// The bare link that every row extends, so a change to the scheme here moves every expected link
// in both tables.
const QString kLink = QStringLiteral("ovn:") + kAddress;

// A link exactly `length` characters long, its message filling the rest.
QString linkOfLength(qsizetype length)
{
    const QString start = kLink + QStringLiteral("?message=");
    // The padding count is whatever the target length leaves after kLink and the nine characters
    // of "?message=", so the string is exactly length characters long.
    return start + QString(length - start.size(), u'x');
}

// Builds the request the form would produce. std::get assumes PaymentAmount::read accepts the
// text, so an unreadable amount in a row throws std::bad_variant_access instead of failing a
// comparison.
PaymentRequest request(const QString &amount, const QString &label, const QString &message)
{
    PaymentRequest request{kAddress, std::nullopt, label, message};
    // An empty amount column means no amount, which leaves the field as std::nullopt.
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
        // The scheme is matched without regard to case, so the upper-case form used in QR codes
        // parses to the same request.
        QTest::newRow("scheme upper-cased, as in QR codes") << "OVN:" + kAddress << "" << "" << "";
        QTest::newRow("double slash") << "ovn://" + kAddress + "?amount=1" << "1" << "" << "";
        QTest::newRow("white space around it") << " \t" + kLink + "?amount=2\r\n" << "2" << "" << "";
        QTest::newRow("every part") << kLink + "?amount=12.5&label=Shop&message=Order%2042" << "12.5" << "Shop"
                                    << "Order 42";
        // The amount text is normalised, so the expected column holds the canonical form, 7.5, not
        // the typed 007.50000000.
        QTest::newRow("leading and trailing zeros") << kLink + "?amount=007.50000000" << "7.5" << "" << "";
        QTest::newRow("smallest step") << kLink + "?amount=0.00000001" << "0.00000001" << "" << "";
        QTest::newRow("large but exact") << kLink + "?amount=123456789012.5" << "123456789012.5" << "" << "";
        QTest::newRow("percent-encoded amount") << kLink + "?amount=1%2E5" << "1.5" << "" << "";
        QTest::newRow("UTF-8 encoded") << kLink + "?label=J%C3%BCrgen&message=%E6%9D%B1%E4%BA%AC%20%F0%9F%8E%89"
                                       << "" << QStringLiteral("Jürgen") << QStringLiteral("東京 🎉");
        QTest::newRow("unencoded text") << kLink + QStringLiteral("?label=Jürgen Weiß/#1") << ""
                                        << QStringLiteral("Jürgen Weiß/#1") << "";
        // A plus in the query is kept literally and is not read as a space, unlike form encoding.
        QTest::newRow("plus stays a plus") << kLink + "?message=1+1" << "" << "" << "1+1";
        QTest::newRow("equals sign in a value") << kLink + "?message=a=b" << "" << "" << "a=b";
        QTest::newRow("names in any case") << kLink + "?AMOUNT=3&Label=x" << "3" << "x" << "";
        QTest::newRow("unknown parameters ignored, repeated too") << kLink + "?foo=1&amount=4&foo=2&required=x"
                                                                  << "4" << "" << "";
        QTest::newRow("empty query and pieces") << kLink + "?&&amount=5&" << "5" << "" << "";
        QTest::newRow("empty question mark") << kLink + "?" << "" << "" << "";
        QTest::newRow("name without value") << kLink + "?label&message=" << "" << "" << "";
        // The leading space and trailing line feed are trimmed, the CR LF pair collapses to one
        // space, and NUL, NEL and U+2028 each become a single space.
        QTest::newRow("controls become spaces") << kLink + "?message=%20a%0Ab%09c%0D%0Ad%C2%85e%E2%80%A8f%00g%0A"
                                                << "" << "" << "a b c d e f g";
        // Direction overrides, isolates and marks are removed without leaving a space, so "evil"
        // and "x" join into one word.
        QTest::newRow("bidirectional controls removed")
            << kLink + QStringLiteral("?label=%E2%80%AEevil%E2%81%A6x%E2%80%8F&message=a\u202Eb") << "" << "evilx"
            << "ab";
        // A link of exactly kMaxLinkLength characters is still accepted. The expected message is
        // what remains after kLink and the nine characters of "?message=".
        QTest::newRow("longest link") << linkOfLength(PaymentRequest::kMaxLinkLength) << "" << ""
                                      << QString(PaymentRequest::kMaxLinkLength - kLink.size() - 9, u'x');
    }
    void parses()
    {
        QFETCH(QString, link);
        QFETCH(QString, amount);
        QFETCH(QString, label);
        QFETCH(QString, message);
        // parse yields either a PaymentRequest or a PaymentRefusal in one variant.
        const auto parsed = PaymentRequest::parse(link);
        const auto *refusal = std::get_if<PaymentRefusal>(&parsed);
        // When parsing is refused, the failure message shows the refusal kind as its number.
        QVERIFY2(!refusal, refusal ? qPrintable(QString::number(int(refusal->kind))) : "");
        const auto &got = std::get<PaymentRequest>(parsed);
        QCOMPARE(got.address, kAddress);
        // An empty column matches a request without an amount, because both sides then compare as
        // empty text.
        QCOMPARE(got.amount ? got.amount->text : QString(), amount);
        if (got.amount)
            QCOMPARE(got.amount->value, amount.toDouble());
        QCOMPARE(got.label, label);
        QCOMPARE(got.message, message);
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
        // Large amounts are written in full, never in exponent form.
        QTest::newRow("large, no exponent") << "100000000000000000000" << "" << ""
                                            << kLink + "?amount=100000000000000000000";
        QTest::newRow("unreserved characters kept") << "" << "AZaz09-._~" << "" << kLink + "?label=AZaz09-._~";
        // Every character outside the unreserved set is percent-encoded, including the plus, which
        // appears in the link as %2B.
        QTest::newRow("reserved characters") << "" << "Rent & food = 50% / May?#+!*'();:@,$[]" << ""
                                             << kLink + "?label=Rent%20%26%20food%20%3D%2050%25%20%2F%20May%3F%23%2B%21%2A%27%28%29%3B%3A%40%2C%24%5B%5D";
        QTest::newRow("non-ASCII") << "" << "" << QStringLiteral("Für Jürgen – 東京 🎉")
                                   << kLink + "?message=F%C3%BCr%20J%C3%BCrgen%20%E2%80%93%20%E6%9D%B1%E4%BA%AC%20%F0%9F%8E%89";
        // Parameters are always written in the order amount, label, message, and absent ones are
        // left out.
        QTest::newRow("every part, in order") << "0.3" << "Café" << "Order #7" << kLink + "?amount=0.3&label=Caf%C3%A9&message=Order%20%237";
    }
    void roundTrips()
    {
        QFETCH(QString, amount);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(QString, link);
        const PaymentRequest written = request(amount, label, message);
        // The written link must match the expected text character for character.
        QCOMPARE(written.toLink(), link);
        const auto parsed = PaymentRequest::parse(link);
        QVERIFY(std::holds_alternative<PaymentRequest>(parsed));
        // Reading the link back must give a request equal to the one written, compared field by
        // field through PaymentRequest's equality.
        QCOMPARE(std::get<PaymentRequest>(parsed), written);
    }

};

QTEST_GUILESS_MAIN(PaymentRequestTest)
#include "tst_paymentrequest.moc"
