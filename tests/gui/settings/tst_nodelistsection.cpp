/*
 * Tests the node list section of the settings on its own. Shown builds a WalletService over a
 * WalletFixture with a stored node list and two default URLs, and lays the section out between two
 * plain buttons in a shown window. Tests act through the section's field, buttons and keyboard, or
 * call the service directly, then read back the rows the section draws and the list saved under
 * PrefKey::nodes, which must agree. Rows are read by each URL label's accessible name, so
 * shortened text does not change what they report.
 */
#include "gui/settings/NodeListSection.h"
#include "services/WalletService.h"
#include "support/DrawnText.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/WalletFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Three node URLs, none of them a default, so a reset visibly changes the list.
const QString kA = QStringLiteral("https://a.example"), kB = QStringLiteral("https://b.example"),
              kC = QStringLiteral("https://c.example");

// The section in a window of its own, between two other controls, over a stored list.
struct Shown {
    explicit Shown(const QStringList &nodes)
    {
        // Two defaults for the reset test to compare against.
        wallet.settings.defaultNodeUrls = {QStringLiteral("https://d1.example"), QStringLiteral("https://d2.example")};
        wallet.preferences.setStringList(PrefKey::nodes, nodes);
        // Made after the list is stored, so the service starts from those nodes.
        service = std::make_unique<WalletService>(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
        auto *layout = new QVBoxLayout(&window);
        // The buttons before and after give Tab a fixed start and end around the section.
        before = new QPushButton(QStringLiteral("before"));
        layout->addWidget(before);
        section = new NodeListSection(*service);
        layout->addWidget(section);
        after = new QPushButton(QStringLiteral("after"));
        layout->addWidget(after);
        window.resize(900, 700);
        window.show();
    }

    // The URLs the rows show, in order.
    QStringList rows() const
    {
        QStringList urls;
        // Only labels visible within the section count, so hidden rows are skipped; the accessible
        // name holds the full URL even when the text is shortened.
        for (const QLabel *url : section->findChildren<QLabel *>(QStringLiteral("nodeUrl")))
            if (url->isVisibleTo(section))
                urls << url->accessibleName();
        return urls;
    }
    QToolButton *button(const QString &url, const char *name) const
    {
        // Finds the visible row for the URL, then the named tool button in that row, which is the
        // label's parent; null when no such row shows.
        for (QLabel *label : section->findChildren<QLabel *>(QStringLiteral("nodeUrl")))
            if (label->accessibleName() == url && label->isVisibleTo(section))
                return label->parentWidget()->findChild<QToolButton *>(QLatin1String(name));
        return nullptr;
    }
    QLineEdit *field() const { return section->findChild<QLineEdit *>(QStringLiteral("nodeUrlField")); }
    QLabel *error() const { return section->findChild<QLabel *>(QStringLiteral("nodeEditError")); }

    WalletFixture wallet;
    std::unique_ptr<WalletService> service;
    QWidget window;
    QPushButton *before = nullptr;
    NodeListSection *section = nullptr;
    QPushButton *after = nullptr;
};
} // namespace

class NodeListSectionTest : public QObject {
    Q_OBJECT

private slots:
    void addByTyping_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Enter") << false;
        QTest::newRow("Add node") << true;
    }
    void addByTyping()
    {
        QFETCH(bool, byButton);
        Shown shown({kA});
        QTest::keyClicks(shown.field(), " https://new.example/ ");
        if (byButton)
            shown.section->findChild<QPushButton *>(QStringLiteral("addNodeButton"))->click();
        else
            QTest::keyClick(shown.field(), Qt::Key_Return);
        QCOMPARE(shown.rows(), (QStringList{kA, "https://new.example"}));
        // The stored list must equal the rows, so each add is written to preferences at once.
        QCOMPARE(*shown.wallet.preferences.stringList(PrefKey::nodes), shown.rows());
        QCOMPARE(shown.field()->text(), QString());
        QVERIFY(shown.error()->isHidden());
    }

    void refusedUrlChangesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString onlyHttps = "Only https:// node URLs can be added; plain http:// only to this computer.";
        QTest::newRow("ftp") << "ftp://node.example" << onlyHttps;
        QTest::newRow("http to another computer") << "http://node.example" << onlyHttps;
        QTest::newRow("junk") << "node please" << "Enter a node URL such as https://node.example.";
        QTest::newRow("empty") << "" << "Enter a node URL such as https://node.example.";
        // The trailing slash is dropped before the duplicate check, so this matches kB.
        QTest::newRow("duplicate") << kB + "/" << "This node is already in the list.";
    }
    void refusedUrlChangesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Shown shown({kA, kB});
        QTest::keyClicks(shown.field(), typed);
        QTest::keyClick(shown.field(), Qt::Key_Return);
        QCOMPARE(shown.rows(), (QStringList{kA, kB}));
        QCOMPARE(*shown.wallet.preferences.stringList(PrefKey::nodes), (QStringList{kA, kB}));
        QCOMPARE(shown.error()->text(), message);
        QVERIFY(shown.error()->isVisible());
        // The message is also the field's accessible description, so assistive tools can announce
        // it with the field.
        QCOMPARE(shown.field()->accessibleDescription(), message);
        QCOMPARE(shown.field()->text(), typed); // left to be corrected
        QTest::keyClicks(shown.field(), "x"); // typing again takes the message back
        QVERIFY(shown.error()->isHidden());
    }

    // Remove, move and reset by keyboard; the buttons that make no sense are off, and the focus
    // stays with the node it acted on.
    void removeMoveAndReset()
    {
        Shown shown({kA, kB, kC});
        // Space on a focused button needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        // Buttons that cannot act are disabled: no Move up on the first row and no Move down on
        // the last.
        QVERIFY(!shown.button(kA, "moveNodeUpButton")->isEnabled());
        QVERIFY(!shown.button(kC, "moveNodeDownButton")->isEnabled());
        QCOMPARE(shown.button(kB, "removeNodeButton")->accessibleName(), "Remove node " + kB);
        QCOMPARE(shown.button(kB, "moveNodeUpButton")->accessibleName(), "Move up");

        const auto press = [](QToolButton *button) {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        };
        press(shown.button(kB, "removeNodeButton"));
        QCOMPARE(shown.rows(), (QStringList{kA, kC}));
        // Removing B moves focus to the same button in the row that took its place, which is C's.
        QCOMPARE(QApplication::focusWidget(), shown.button(kC, "removeNodeButton"));

        press(shown.button(kC, "moveNodeUpButton"));
        QCOMPARE(shown.rows(), (QStringList{kC, kA}));
        QCOMPARE(*shown.wallet.preferences.stringList(PrefKey::nodes), (QStringList{kC, kA}));
        // First now, so its "Move up" is off: the focus is on its other arrow.
        QCOMPARE(QApplication::focusWidget(), shown.button(kC, "moveNodeDownButton"));

        press(shown.button(kA, "removeNodeButton"));
        QCOMPARE(shown.rows(), QStringList{kC});
        // With one node left, its Remove button is disabled.
        QVERIFY(!shown.button(kC, "removeNodeButton")->isEnabled());

        shown.section->findChild<QPushButton *>(QStringLiteral("resetNodesButton"))->click();
        // Reset replaces the list with the two defaults, on screen and in preferences.
        QCOMPARE(shown.rows(), shown.wallet.settings.defaultNodeUrls);
        QCOMPARE(*shown.wallet.preferences.stringList(PrefKey::nodes), shown.wallet.settings.defaultNodeUrls);
    }

    // The rows follow the service: a refresh pass adds the nodes a node named, each row with the
    // outcome in the node panel's words.
    void followsTheServiceLive()
    {
        FakeServer node;
        node.get("/nodes", 200, "{\"nodes\":[\"https://p.example\"]}"); // no raw string: moc reads its "//" as a comment
        // The fake node is the only stored node; updateKnownNodes asks it and adds the URL it
        // lists.
        Shown shown({node.url()});
        runTask(shown.service->updateKnownNodes());
        // The listed node comes before the node that named it.
        QCOMPARE(shown.rows(), (QStringList{"https://p.example", node.url()}));
        const QList<QLabel *> outcomes = shown.section->findChildren<QLabel *>(QStringLiteral("nodeOutcome"));
        // Outcome labels follow row order: the new node has not been asked, and the fake node's
        // reply time shows in whole milliseconds.
        QCOMPARE(outcomes[0]->text(), "not yet asked");
        QVERIFY2(QRegularExpression(R"(^answered in \d+ ms$)").match(outcomes[1]->text()).hasMatch(),
                 qPrintable(outcomes[1]->text()));
    }

    // Tab goes through the rows in order, rows added later included, then the field and the
    // buttons, and on to what follows the section.
    void tabOrderFollowsTheRows()
    {
        Shown shown({kA});
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        // Added through the service after the section is built, to check new rows join the tab
        // chain in place.
        shown.service->addNode(kB);
        shown.service->addNode(kC);
        shown.before->setFocus();
        QStringList visited;
        for (QWidget *focus = shown.before; focus != shown.after;) {
            QTest::keyClick(focus, Qt::Key_Tab);
            // Every Tab must move focus, and the size check ends the loop if focus cycles without
            // reaching the after button.
            QVERIFY(QApplication::focusWidget() != focus);
            focus = QApplication::focusWidget();
            // Row buttons carry their URL as accessible description, which prefixes the entry;
            // other widgets give only their object name.
            const QString row = focus->accessibleDescription().isEmpty() ? QString() : focus->accessibleDescription() + " ";
            visited << row + focus->objectName();
            QVERIFY(visited.size() < 20);
        }
        // Disabled buttons are skipped, so kA has no Move up and kC no Move down; the final empty
        // name is the after button, which has none.
        QCOMPARE(visited, (QStringList{
                              kA + " moveNodeDownButton", "removeNodeButton",
                              kB + " moveNodeUpButton", kB + " moveNodeDownButton", "removeNodeButton",
                              kC + " moveNodeUpButton", "removeNodeButton",
                              "nodeUrlField", "addNodeButton", "resetNodesButton", ""}));
    }

    // URLs come from outside: drawn as written, and a long one never widens the section.
    void outsideUrlsStayPlainAndNarrow()
    {
        // Markup in a URL must show as text, and a host of 300 letters must not widen the section.
        const QString hostile = kA + "/<b>x</b>";
        const QString longUrl = "https://" + QString(300, u'n') + ".example";
        Shown shown({hostile, longUrl});
        for (QLabel *label : shown.section->findChildren<QLabel *>())
            QVERIFY2(drawnAsWritten(label), qPrintable(label->objectName() + ": " + label->text()));
        QCOMPARE(shown.rows(), (QStringList{hostile, longUrl}));
        // The minimum width stays under 400 despite the long URL, so its label must be allowed to
        // shrink.
        QVERIFY2(shown.section->minimumSizeHint().width() < 400, qPrintable(QString::number(shown.section->minimumSizeHint().width())));
        shown.window.resize(420, 700);
        QTRY_VERIFY(shown.section->width() <= 420);
        const QLabel *shownLong = shown.section->findChildren<QLabel *>(QStringLiteral("nodeUrl"))[1];
        // The shown text is shortened with U+2026, the ellipsis, while rows() above still gives
        // the full URL from the accessible name.
        QVERIFY(shownLong->text().contains(QChar(0x2026)));
    }
};

QTEST_MAIN(NodeListSectionTest)
#include "tst_nodelistsection.moc"
