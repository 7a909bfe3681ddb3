// The address book through the real window: the contacts screen and its form, the names in the
// history and the details, completion in the send form and "Save as contact" after a send.
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/wallet/ContactFormScreen.h"
#include "gui/wallet/ContactsScreen.h"
#include "gui/wallet/TransactionDetailsScreen.h"
#include "gui/wallet/TransactionListModel.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/MessageBar.h"
#include "services/WalletService.h"
#include "support/DrawnText.h"
#include "support/FakeServer.h"
#include "support/FindNamed.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;

namespace {
const QString kAlice = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
const QString kBob = QStringLiteral("04d1e2f3a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3e4f5");
const QString kCarol = QStringLiteral("9f3c5a0e7b21d4c68e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The whole window over a fake node and key service, the wallet home on top of a stand-in menu.
// The history: a payment from Alice, one to Bob, one from Carol.
struct Window {
    Window()
    {
        node.get("/nodes", 404, "");
        node.get("/chain", 200,
                 chain({{tx(kAlice, W::kOwn, "10.0", "1736085780.0", "t1"), tx(W::kOwn, kBob, "1.5", "1736085840.0", "t2"),
                         tx(kCarol, W::kOwn, "0.1", "1736085900.0", "t3")}}));
        node.post("/transactions/new", 201, "{}");
        keyService.post("/sign_transaction", 200, R"({"signature":"ab"})");
        wallet.settings.defaultNodeUrls = {node.url()};
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.settings.walletRefreshInterval = 1h;
        wallet.settings.accountsFile = wallet.dir.filePath(QStringLiteral("accounts.json"));
        wallet.settings.chainStateFile = wallet.dir.filePath(QStringLiteral("chain-state.json"));
        wallet.settings.labelsFile = wallet.dir.filePath(QStringLiteral("transaction-labels.json"));
        wallet.settings.contactsFile = wallet.dir.filePath(QStringLiteral("contacts.json"));
        wallet.preferences.setBool(PrefKey::accountCreated, true);
    }
    void open()
    {
        app = std::make_unique<Application>(AppContext{wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        app->window().resize(1100, 800);
        app->window().show();
        navigator().pushReplacement(new QWidget);
        navigator().push(new WalletScreen(context()));
        QTRY_VERIFY(std::holds_alternative<WalletLoaded>(cubit().state()));
    }
    ScreenContext &context() { return app->window().context(); }
    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    WalletCubit &cubit() { return app->registry().get<WalletCubit>(); }
    AddressBook &book() { return cubit().walletService().contacts(); }
    QByteArray file() { return contents(wallet.settings.contactsFile); }
    QWidget *top() { return navigator().top(); }
    QString topClass() { return QString::fromLatin1(top()->metaObject()->className()); }
    template<class T = QWidget>
    T *find(const QString &name)
    {
        // The rows a change replaced go at the next turn of the loop: not to be found meanwhile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return findNamed<T>(top(), name);
    }
    QStringList rowNames()
    {
        QStringList names;
        for (QWidget *row : top()->findChildren<QWidget *>(QStringLiteral("contactRow")))
            if (!row->isHidden())
                names << row->findChild<QLabel *>(QStringLiteral("contactName"))->accessibleName();
        return names;
    }
    // Fills the open form as a person types it.
    void type(const QString &name, const QString &address, const QString &note = {})
    {
        for (const auto &[field, text] : {std::pair("contactNameField", name), std::pair("contactAddressField", address),
                                          std::pair("contactNoteField", note)}) {
            auto *edit = find<QLineEdit>(field);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, text);
        }
    }
    QAbstractItemModel *history() { return app->window().findChild<QListView *>("transactionList")->model(); }

    FakeServer node, keyService;
    WalletFixture wallet;
    std::unique_ptr<Application> app;
};
} // namespace

class ContactScreensTest : public QObject {
    Q_OBJECT

private slots:
    // Add, edit and remove through the real screens, each change in the file at once; removal asks
    // first, and Escape leaves the form without saving.
    void addEditRemove()
    {
        Window window;
        window.open();
        window.find<QAbstractButton>("navContacts")->click();
        QCOMPARE(window.topClass(), "ContactsScreen");
        QVERIFY(window.find("noContacts")->isVisible());

        window.find<QAbstractButton>("addContactButton")->click();
        QCOMPARE(window.topClass(), "ContactFormScreen");
        QCOMPARE(QApplication::focusWidget(), window.find("contactNameField"));
        window.type("Alice", kAlice, "Flat share");
        QTest::keyClick(window.find("contactNoteField"), Qt::Key_Return);
        QCOMPARE(window.topClass(), "ContactsScreen");
        QCOMPARE(window.rowNames(), QStringList{"Alice"});
        QVERIFY(!window.find("noContacts")->isVisible());
        QCOMPARE(window.find<QLabel>("contactAddress")->text(), QStringLiteral("3f9a0c7e…192a3b4c"));
        QVERIFY(window.file().contains(QStringLiteral(R"({"name":"Alice","address":"%1","note":"Flat share"})").arg(kAlice).toUtf8()));

        // Escape: the form goes, nothing is saved.
        window.find<QAbstractButton>("addContactButton")->click();
        QTest::keyClicks(window.find("contactNameField"), "Bob");
        QTest::keyClick(window.find("contactNameField"), Qt::Key_Escape);
        QCOMPARE(window.topClass(), "ContactsScreen");
        QCOMPARE(window.book().entries().size(), 1);

        window.find<QAbstractButton>("editContactButton")->click();
        QCOMPARE(window.find<QLineEdit>("contactNameField")->text(), "Alice");
        QCOMPARE(window.find<QLineEdit>("contactAddressField")->text(), kAlice);
        window.type("Alicia", kAlice, "");
        window.find<QAbstractButton>("saveContactButton")->click();
        QCOMPARE(window.rowNames(), QStringList{"Alicia"});
        QCOMPARE(window.book().name(kAlice), "Alicia");
        QVERIFY(window.file().contains(QStringLiteral(R"({"name":"Alicia","address":"%1","note":""})").arg(kAlice).toUtf8()));

        // Removal asks; Cancel keeps the contact.
        window.find<QAbstractButton>("removeContactButton")->click();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(window.rowNames(), QStringList{"Alicia"});
        window.find<QAbstractButton>("removeContactButton")->click();
        auto *question = window.find("confirmOverlay");
        QCOMPARE(question->findChild<QLabel *>("confirmText")->text(), "Remove Alicia from your contacts?");
        question->findChild<QAbstractButton *>("confirmButton")->click();
        QTRY_COMPARE(window.rowNames(), QStringList());
        QVERIFY(window.find("noContacts")->isVisible());
        QCOMPARE(window.file(), R"({"version":1,"contacts":[]})");
    }

    // A refused contact shows its message under the field it is about and changes nothing, in
    // the form and in the file.
    void refusedInTheForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("errorLabel");
        QTest::addColumn<QString>("message");
        QTest::newRow("a name taken") << " alice" << kCarol << "contactNameError" << "There is already a contact named Alice.";
        QTest::newRow("no name") << "" << kCarol << "contactNameError" << "Enter a name for the contact.";
        QTest::newRow("a wrong address") << "Carol" << "0x1234" << "contactAddressError"
                                         << "This is not an OVN address: 64 characters 0-9 and a-f";
        QTest::newRow("Alice's address") << "Carol" << kAlice << "contactAddressError"
                                         << "This address is already saved as Alice.";
    }
    void refusedInTheForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, errorLabel);
        QFETCH(QString, message);
        Window window;
        window.open();
        QVERIFY(window.book().add({"Alice", kAlice, {}}).ok());
        const QByteArray before = window.file();
        window.navigator().push(new ContactsScreen(window.context()));
        window.find<QAbstractButton>("addContactButton")->click();
        window.type(name, address);
        window.find<QAbstractButton>("saveContactButton")->click();
        QCOMPARE(window.topClass(), "ContactFormScreen");
        auto *error = window.find<QLabel>(qPrintable(errorLabel));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), message);
        QVERIFY(drawnAsWritten(error));
        for (const char *other : {"contactNameError", "contactAddressError", "contactNoteError", "contactFormError"})
            if (QLatin1String(other) != errorLabel)
                QVERIFY2(!window.find(other)->isVisible(), other);
        QCOMPARE(window.book().entries().size(), 1);
        QCOMPARE(window.file(), before);
    }

    // The history names a contact on its row, and follows the book; rows of others stay as they
    // were. The details name the contact, or offer to save the address as one.
    void historyAndDetailsShowTheName()
    {
        Window window;
        QVERIFY(AddressBook(window.wallet.settings.contactsFile).add({"Alice", kAlice, {}}).ok());
        window.open();
        QAbstractItemModel *history = window.history();
        QCOMPARE(history->index(0, 0).data().toString(), "Received from Alice");
        QCOMPARE(history->index(0, 0).data(TransactionListModel::ContactRole).toString(), "Alice");
        QVERIFY(history->index(0, 0).data(Qt::AccessibleTextRole).toString().startsWith("Received from Alice, "));
        QCOMPARE(history->index(1, 0).data().toString(), "Sent");
        QCOMPARE(history->index(1, 0).data(TransactionListModel::ContactRole).toString(), QString());
        QCOMPARE(history->index(2, 0).data().toString(), "Received");

        // The details of the payment to Bob: no contact yet, so the offer; taken, the name.
        window.app->window().findChild<QListView *>("transactionList")->clicked(history->index(1, 0));
        QCOMPARE(window.topClass(), "TransactionDetailsScreen");
        QVERIFY(!window.find("contactNameValue")->isVisible());
        window.find<QAbstractButton>("saveAsContactButton")->click();
        QCOMPARE(window.topClass(), "ContactFormScreen");
        QCOMPARE(window.find<QLineEdit>("contactAddressField")->text(), kBob);
        QTest::keyClicks(window.find("contactNameField"), "Bob <b>B</b>");
        window.find<QAbstractButton>("saveContactButton")->click();
        QCOMPARE(window.topClass(), "TransactionDetailsScreen");
        auto *name = window.find<QLabel>("contactNameValue");
        QVERIFY(name->isVisible());
        QCOMPARE(name->text(), "Bob <b>B</b>");
        QVERIFY(drawnAsWritten(name));
        QVERIFY(!window.find("saveAsContactButton")->isVisible());
        QCOMPARE(history->index(1, 0).data().toString(), "Sent to Bob <b>B</b>");
        QCOMPARE(window.messages().currentText(), "Contact saved: Bob <b>B</b>");

        // Renamed elsewhere, the open details and the history follow.
        QVERIFY(window.book().edit(window.book().entries().at(1).key, {"Robert", kBob, {}}).ok());
        QCOMPARE(name->text(), "Robert");
        QCOMPARE(history->index(1, 0).data().toString(), "Sent to Robert");
    }

    // In the send form a contact's name completes; the one chosen puts its address in the field
    // and its name under it.
    void sendCompletesAContactsName()
    {
        Window window;
        window.open();
        QVERIFY(window.book().add({"Alice", kAlice, {}}).ok());
        QVERIFY(window.book().add({"Bob", kBob, {}}).ok());
        window.find<QAbstractButton>("sendAction")->click();
        auto *field = window.find<QLineEdit>("recipientField");
        auto *named = window.find<QLabel>("recipientContact");
        QVERIFY(!named->isVisible());
        field->setFocus();
        QTest::keyClicks(field, "ali");
        QCompleter *completer = field->completer();
        QVERIFY(completer);
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(completer->completionCount(), 1);
        QCOMPARE(completer->currentCompletion(), "Alice");
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QTRY_COMPARE(field->text(), kAlice);
        QVERIFY(named->isVisible());
        QCOMPARE(named->text(), "Alice");
        // Another address typed over it: no name.
        field->setText(kCarol);
        QVERIFY(!named->isVisible());
        // An address of the book pasted: its name.
        field->setText(kBob);
        QCOMPARE(named->text(), "Bob");
    }

    // After a send that went through to an address not in the book, the message offers to save
    // it; the form opens over whatever shows then, the address filled in. A contact's address is
    // not offered again.
    void saveAsContactAfterASend()
    {
        Window window;
        window.open();
        QVERIFY(window.book().add({"Alice", kAlice, {}}).ok());
        const auto send = [&window](const QString &to) {
            window.find<QAbstractButton>("sendAction")->click();
            window.find<QLineEdit>("amountField")->setText("2.5");
            window.find<QLineEdit>("recipientField")->setText(to);
            window.find<QAbstractButton>("sendButton")->click();
            QTRY_COMPARE(window.topClass(), "WalletScreen");
            QTRY_VERIFY(window.messages().currentText().startsWith("Transaction sent successfully to "));
        };
        send(kAlice);
        auto *action = window.messages().findChild<QAbstractButton *>("messageBarAction");
        QVERIFY(!action->isVisible());
        window.messages().withdraw(window.messages().currentText());

        send(kCarol);
        QVERIFY(action->isVisible());
        QCOMPARE(action->text(), "Save as contact");
        QCOMPARE(action->accessibleName(), "Save as contact");
        QCOMPARE(action->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        action->setFocus();
        QTest::keyClick(action, Qt::Key_Space);
        QCOMPARE(window.topClass(), "ContactFormScreen");
        QCOMPARE(window.find<QLineEdit>("contactAddressField")->text(), kCarol);
        QTest::keyClicks(window.find("contactNameField"), "Carol");
        window.find<QAbstractButton>("saveContactButton")->click();
        QCOMPARE(window.topClass(), "WalletScreen");
        QCOMPARE(window.book().name(kCarol), "Carol");
    }

    // A damaged file is said once, on the wallet home, and replaced at the next save; logout
    // removes the file, and the book forgets what it held.
    void damagedFileAndLogout()
    {
        Window window;
        QFile file(window.wallet.settings.contactsFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"version\":1,\"contacts\":[{\"name\":\"secret") > 0);
        file.close();
        window.open();
        const QString notice = "The saved contacts could not be read. Contacts you add now start a new list.";
        QTRY_VERIFY(window.messages().currentText() == notice || window.messages().pending() > 0);
        window.navigator().push(new ContactsScreen(window.context()));
        QVERIFY(window.find("noContacts")->isVisible());
        QVERIFY(window.book().add({"Alice", kAlice, {}}).ok());
        QTRY_COMPARE(window.rowNames(), QStringList{"Alice"});
        window.navigator().pop();

        window.find<QAbstractButton>("logoutButton")->click();
        QTRY_COMPARE(window.topClass(), "OnboardingScreen");
        QVERIFY(!QFile::exists(window.wallet.settings.contactsFile));
        QCOMPARE(window.book().name(kAlice), QString());
        QVERIFY(window.book().entries().isEmpty());
    }
};

QTEST_MAIN(ContactScreensTest)
#include "tst_contactscreens.moc"
