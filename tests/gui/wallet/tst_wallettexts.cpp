// The texts the wallet's screens make of what the services answer: every status with the
// sentence the user reads.
#include "gui/wallet/ContactText.h"
#include "gui/wallet/NodeStatus.h"
#include "gui/wallet/PaymentText.h"
#include "services/NodeList.h"

#include <QtTest>

namespace {
// A well-formed address in lower-case hex; the address rows below make the wrong-form refusals by
// upper-casing it, dropping its last character or percent-encoding its first one.
const QString kAddress = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
// The smallest link that parses; each refusal row appends to it, so only the appended part can be
// at fault.
const QString kLink = QStringLiteral("ovn:") + kAddress;

// A link exactly `length` characters long, its message filling the rest.
QString linkOfLength(qsizetype length)
{
    // With the 64-character address this prefix is 4 + 64 + 9 = 77 characters, so
    // linkOfLength(2049) appends 1972 'x' characters.
    const QString start = kLink + QStringLiteral("?message=");
    return start + QString(length - start.size(), u'x');
}
} // namespace

// These metatype declarations let QTest::addColumn and QFETCH carry the two enums through the data
// rows.
Q_DECLARE_METATYPE(AddressBook::Refusal)
Q_DECLARE_METATYPE(NodeDisagreement::Kind)

class WalletTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Every refusal of a link with the sentence the user reads; the first fault in the link is named.
    void refuses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("text");
        // Amount rows share this prefix and, apart from encoding faults, the shared sentence start
        // below.
        const QString amount = kLink + "?amount=";
        const QString invalid = QStringLiteral("This payment link has an invalid amount: ");
        // One character over the limit; the expected sentence spells out 2048, so changing
        // kMaxLinkLength also means changing this text.
        QTest::newRow("too long") << linkOfLength(PaymentRequest::kMaxLinkLength + 1)
                                  << "This payment link is longer than 2048 characters";
        QTest::newRow("another scheme") << "bitcoin:" + kAddress << "This payment link is not an OVN link";
        // The scheme must open the link: "ovn:" later in the text does not count.
        QTest::newRow("web address") << "https://example.org/?ovn:" + kAddress << "This payment link is not an OVN link";
        QTest::newRow("bare address") << kAddress << "This payment link is not an OVN link";
        // An empty link gets the same sentence as a foreign scheme, not the no-address sentence.
        QTest::newRow("empty") << "" << "This payment link is not an OVN link";
        QTest::newRow("scheme only") << "ovn:" << "This payment link has no address";
        // An address that is empty before the query is refused even when the query itself is well
        // formed.
        QTest::newRow("no address before the query") << "ovn:?amount=1" << "This payment link has no address";
        QTest::newRow("upper-case address") << "ovn:" + kAddress.toUpper()
                                            << "This payment link has an address of the wrong form";
        QTest::newRow("short address") << "ovn:" + kAddress.chopped(1) << "This payment link has an address of the wrong form";
        // Percent escapes are not decoded inside the address, so an encoded first digit makes the
        // form wrong.
        QTest::newRow("encoded address") << "ovn:%33" + kAddress.mid(1)
                                         << "This payment link has an address of the wrong form";
        // Anything after the address other than a query, here a slash, is also counted as the
        // wrong form.
        QTest::newRow("path after the address") << kLink + "/" << "This payment link has an address of the wrong form";
        QTest::newRow("exponent") << amount + "1e3" << invalid + "it has an exponent";
        // This amount also has a sign and no digit before the point, yet the exponent is the fault
        // named, so the exponent check runs before those checks.
        QTest::newRow("exponent with a sign, no digits before") << amount + ".5E-2" << invalid + "it has an exponent";
        QTest::newRow("negative") << amount + "-1" << invalid + "it has a sign";
        QTest::newRow("plus sign") << amount + "+1" << invalid + "it has a sign";
        QTest::newRow("grouping with commas") << amount + "1,000,000.5" << invalid + "it has digit grouping";
        // %20 decodes to a space before the amount is judged, so "1%20000" reads as "1 000" and
        // counts as grouping.
        QTest::newRow("grouping with spaces") << amount + "1%20000" << invalid + "it has digit grouping";
        QTest::newRow("grouping with apostrophes") << amount + "12'345" << invalid + "it has digit grouping";
        // The same comma counts as grouping in "1,000,000.5" but as a decimal comma here.
        QTest::newRow("decimal comma") << amount + "1,5" << invalid + "it has a decimal comma";
        QTest::newRow("empty amount") << amount << invalid + "it is empty";
        // A key with no equals sign reads as an empty value, not as a missing one.
        QTest::newRow("amount without equals sign") << kLink + "?amount" << invalid + "it is empty";
        // Nine decimal places, one more than the eight allowed.
        QTest::newRow("nine decimals") << amount + "0.000000001" << invalid + "it has more than 8 decimals";
        // Zero is caught after the decimals are read, so "0.00" counts as zero.
        QTest::newRow("zero") << amount + "0.00" << invalid + "it is zero";
        // 2^53 + 1: the first integer a double cannot hold exactly.
        QTest::newRow("beyond exact doubles") << amount + "9007199254740993" << invalid + "it is too large to be exact";
        // A 1 followed by 400 zeros is beyond the largest double, and it gets the same sentence as
        // an inexact value.
        QTest::newRow("beyond any double") << amount + "1" + QString(400, u'0') << invalid + "it is too large to be exact";
        QTest::newRow("infinity") << amount + "Infinity" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("NaN") << amount + "NaN" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("hexadecimal") << amount + "0x10" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("no digit before the point") << amount + ".5" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("no digit after the point") << amount + "1." << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("two points") << amount + "1.2.3" << invalid + "it is not a plain decimal like 12.5";
        QTest::newRow("unit after the number") << amount + "5OVN" << invalid + "it is not a plain decimal like 12.5";
        // Percent escapes must decode to well-formed UTF-8, and the sentence names the field the
        // escape was in.
        QTest::newRow("cut UTF-8") << kLink + "?label=%E2%82" << "This payment link has a badly encoded label";
        QTest::newRow("overlong UTF-8") << kLink + "?message=%C0%AF" << "This payment link has a badly encoded message";
        QTest::newRow("encoded surrogate") << kLink + "?message=%ED%A0%80" << "This payment link has a badly encoded message";
        QTest::newRow("not hexadecimal") << kLink + "?label=%zz" << "This payment link has a badly encoded label";
        QTest::newRow("cut escape") << kLink + "?label=ab%4" << "This payment link has a badly encoded label";
        QTest::newRow("escape sign at the end") << kLink + "?label=%" << "This payment link has a badly encoded label";
        // For %FF in the amount the encoding sentence wins over the amount sentence, so decoding
        // is judged first.
        QTest::newRow("encoded amount not UTF-8") << amount + "%FF" << "This payment link has a badly encoded amount";
        // A raw unpaired surrogate in the QString itself, not an escape, gets a sentence of its
        // own.
        QTest::newRow("lone surrogate") << kLink + "?label=" + QChar(0xd800) << "This payment link is not valid text";
        QTest::newRow("amount twice") << amount + "1&amount=1" << "This payment link names amount more than once";
        // Keys are compared without regard to case when duplicates are looked for.
        QTest::newRow("label twice in two cases") << kLink + "?label=a&LABEL=b" << "This payment link names label more than once";
        // A key with no value still counts toward a duplicate.
        QTest::newRow("message twice, once empty") << kLink + "?message&message=x"
                                                   << "This payment link names message more than once";
        QTest::newRow("required extension") << kLink + "?amount=1&req-refund=x"
                                            << "This payment link needs a feature this wallet does not have (req-refund)";
        // The req- prefix is matched without regard to case, and the name is quoted exactly as it
        // was given.
        QTest::newRow("required extension, upper-case") << kLink + "?REQ-X"
                                                        << "This payment link needs a feature this wallet does not have (REQ-X)";
        QTest::newRow("required extension with controls")
            << kLink + QStringLiteral("?req-\x1b[2J\u202Ex=1")
            << QStringLiteral("This payment link needs a feature this wallet does not have (req-\\x1b[2J\\u202ex)");
        // The quoted name is cut to 40 characters (req- plus 36 letters) and ends in an ellipsis.
        QTest::newRow("required extension with a long name")
            << kLink + "?req-" + QString(100, u'a')
            << "This payment link needs a feature this wallet does not have (req-" + QString(36, u'a') + QChar(0x2026) + ")";
        // The cut falls inside a character beyond the first plane: it goes whole.
        QTest::newRow("required extension cut before a wide character")
            << kLink + "?req-" + QString(35, u'a') + QString::fromUtf16(u"😀") + "b=1"
            << "This payment link needs a feature this wallet does not have (req-" + QString(35, u'a') + QChar(0x2026) + ")";
    }
    // QVERIFY returns early when parse gave no PaymentRefusal, so std::get is reached only when it
    // holds one and cannot throw.
    void refuses()
    {
        QFETCH(QString, link);
        QFETCH(QString, text);
        const auto parsed = PaymentRequest::parse(link);
        QVERIFY(std::holds_alternative<PaymentRefusal>(parsed));
        QCOMPARE(PaymentText::refusal(std::get<PaymentRefusal>(parsed)), text);
    }


    // Why a contact was not saved, in words; the address book's test holds when each is given.
    void contactRefusals_data()
    {
        QTest::addColumn<AddressBook::Refusal>("refusal");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        using R = AddressBook::Refusal;
        // A saved contact has no sentence: none gives an empty string.
        QTest::newRow("saved") << R::none << "" << "";
        QTest::newRow("no name") << R::noName << "" << "Enter a name for the contact.";
        QTest::newRow("name too long") << R::nameTooLong << "" << "A name can be at most 100 characters long.";
        // For nameTaken and addressTaken the detail is the other contact's name, placed into the
        // sentence.
        QTest::newRow("name taken") << R::nameTaken << "Alice" << "There is already a contact named Alice.";
        QTest::newRow("not an address") << R::notAnAddress << ""
                                        << "This is not an OVN address: 64 characters 0-9 and a-f";
        QTest::newRow("address taken") << R::addressTaken << "Bob" << "This address is already saved as Bob.";
        QTest::newRow("note too long") << R::noteTooLong << "" << "A note can be at most 500 characters long.";
        QTest::newRow("gone") << R::gone << "" << "This contact is no longer in the address book.";
        // For notWritten the detail is the file system's message, passed through unchanged.
        QTest::newRow("not written: the file system's words")
            << R::notWritten << "Could not write /x/contacts.json" << "Could not write /x/contacts.json";
    }
    void contactRefusals()
    {
        QFETCH(AddressBook::Refusal, refusal);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        // The field is none in every row, so these sentences depend only on the refusal and its
        // detail.
        QCOMPARE(ContactText::refusal({refusal, AddressBook::Field::none, detail}), text);
    }

    void contactDamage()
    {
        // A default damage report gives no text; {true, 0} gives the whole-file sentence, and
        // {false, 4} gives the partial sentence with the count in brackets.
        QCOMPARE(ContactText::damage({}), QString());
        QCOMPARE(ContactText::damage({true, 0}),
                 "The saved contacts could not be read. Contacts you add now start a new list.");
        QCOMPARE(ContactText::damage({false, 4}),
                 "Some saved contacts could not be read (4). They are left out at the next save.");
    }

    // What the chosen nodes disagree on, in words, with the node and the blocks; the chain sync
    // test holds when each is found.
    void nodeDisagreements_data()
    {
        QTest::addColumn<NodeDisagreement::Kind>("kind");
        QTest::addColumn<quint64>("blocks");
        QTest::addColumn<QString>("text");
        using K = NodeDisagreement::Kind;
        // Only the none row has an empty node, and its text is empty too.
        QTest::newRow("none") << K::none << 0ull << "";
        QTest::newRow("silent") << K::silent << 0ull << "Nodes disagree: http://b did not answer.";
        QTest::newRow("same length") << K::sameLength << 0ull
                                     << "Nodes disagree: http://b has another chain of the same length.";
        QTest::newRow("behind") << K::behind << 3ull << "Nodes disagree: http://b is 3 blocks behind.";
        QTest::newRow("behind on another chain") << K::behindOnAnotherChain << 1ull
                                                 << "Nodes disagree: http://b is 1 blocks behind on another chain.";
        QTest::newRow("ahead but silent") << K::aheadButSilent << 1ull
                                          << "Nodes disagree: http://b says it is 1 blocks ahead but did not answer.";
        QTest::newRow("ahead on another chain") << K::aheadOnAnotherChain << 2ull
                                                << "Nodes disagree: http://b is 2 blocks ahead on another chain.";
        // The largest quint64 is printed in full, so the count must not pass through an int or
        // another narrower type on its way into the text.
        QTest::newRow("a length no int holds") << K::behind << 18446744073709551615ull
                                               << "Nodes disagree: http://b is 18446744073709551615 blocks behind.";
    }
    void nodeDisagreements()
    {
        QFETCH(NodeDisagreement::Kind, kind);
        QFETCH(quint64, blocks);
        QFETCH(QString, text);
        QCOMPARE(nodeDisagreementText({kind, kind == NodeDisagreement::Kind::none ? QString() : "http://b", blocks}), text);
    }
};

// Builds a main that runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(WalletTextsTest)
#include "tst_wallettexts.moc"
