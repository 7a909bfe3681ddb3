// Every main screen fits its window in German, the longest language we have, wide and narrow:
// no label or button shows a line wider than itself, and nothing reaches past the window's right
// edge (or past the viewport of the scroll area it sits in, which would scroll it sideways).
//
// A new screen is one row in fits_data().

#include "gui/accounts/CreatePasswordScreen.h"
#include "gui/accounts/CreateWalletScreen.h"
#include "gui/accounts/LoadWalletScreen.h"
#include "gui/accounts/PasswordEntryScreen.h"
#include "gui/app/Application.h"
#include "gui/app/MessageBar.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/mining/MiningDashboard.h"
#include "gui/onboarding/MainMenuScreen.h"
#include "gui/onboarding/OnboardingScreen.h"
#include "gui/settings/SettingsScreen.h"
#include "gui/wallet/NodeStatus.h"
#include "gui/wallet/QRScannerScreen.h"
#include "gui/wallet/ReceiveScreen.h"
#include "gui/wallet/SendTransactionScreen.h"
#include "gui/wallet/TransactionDetailsScreen.h"
#include "gui/wallet/WalletScreen.h"
#include "mining/ProcessCubit.h"
#include "services/PasswordRecord.h"
#include "services/WalletService.h"
#include "support/FakeServer.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;

namespace {
const QString kOwn = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
const QString kPeer = QStringLiteral("04d1e2f3a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3e4f5");
const QString kReceivedId = QStringLiteral("7a1e5c22b0d94f8e9c3b6a5d4e3f2a1b");

// The whole window in German over two fake nodes that disagree (the longest status line), with a
// home and a PATH of its own.
struct World {
    World()
        : bin(QStringList{})
    {
        env.set("HOME", QFile::encodeName(home.path()));
        env.set("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        env.set("ORVAN_LANGUAGE", "de");
        node.get("/nodes", 404, "");
        node.get("/chain", 200,
                 chain({{tx(kPeer, kOwn, "10.0", "1736085780.0", kReceivedId.toStdString())},
                        {tx(kOwn, kPeer, "1.5", "1736085840.0", "e5f6a7b8c9d0e1f2a3b4c5d6e7f80912")}}));
        other.get("/nodes", 404, "");
        other.get("/chain/tip", 200, R"({"length":2,"hash":"ffffffffffffffffffff"})");
        wallet.preferences.setString(PrefKey::publicKey, kOwn);
        wallet.preferences.setBool(PrefKey::accountCreated, true);
        wallet.settings.defaultNodeUrls = {node.url(), other.url()};
        wallet.settings.walletRefreshInterval = 1h;
        wallet.settings.accountsFile = wallet.dir.filePath(QStringLiteral("accounts.json"));
        wallet.settings.chainStateFile = wallet.dir.filePath(QStringLiteral("chain-state.json"));
        wallet.settings.labelsFile = wallet.dir.filePath(QStringLiteral("labels.json"));
        app = std::make_unique<Application>(AppContext{wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        app->window().show();
    }

    ScreenContext &context() { return app->window().context(); }
    Navigator &navigator() { return app->window().navigator(); }
    WalletCubit &walletCubit() { return app->registry().get<WalletCubit>(); }
    QWidget *open(QWidget *screen)
    {
        navigator().pushAndRemoveAll(new QWidget);
        navigator().push(screen);
        return screen;
    }
    template<class T = QWidget>
    T *find(const char *name)
    {
        T *found = navigator().top()->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control named %s", name);
        return found;
    }

    QTemporaryDir home;
    ScopedEnv env;
    StandinBin bin;
    FakeServer node, other;
    WalletFixture wallet;
    std::unique_ptr<Application> app;
};

using Builder = std::function<void(World &)>;

void wizardPage(World &world, int page)
{
    world.open(new CreateWalletScreen(world.context(), 0ms));
    world.find<QStackedWidget>("wizardPages")->setCurrentIndex(page);
}

bool loaded(WalletCubit &cubit) { return std::holds_alternative<WalletLoaded>(cubit.state()); }

QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

QString shownText(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }
    return text;
}

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a button has for its text and the width its text (with the icon beside it) needs.
// A button whose height follows its width lays its text out in lines: it has no such limit.
std::optional<std::pair<int, int>> buttonRoom(QAbstractButton *button)
{
    QString text = button->text();
    text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(u'&').replace(u'\x01', u'&');
    if (text.isEmpty() || button->hasHeightForWidth())
        return std::nullopt;
    const int textWidth = widestLine(button->fontMetrics(), text);
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    if (qobject_cast<QPushButton *>(button))
        return std::pair(button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width(),
                         textWidth + iconWidth);
    if (qobject_cast<QCheckBox *>(button))
        return std::pair(button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width(), textWidth);
    if (qobject_cast<QRadioButton *>(button))
        return std::pair(button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width(),
                         textWidth);
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        switch (tool->toolButtonStyle()) {
        case Qt::ToolButtonIconOnly:
            return std::nullopt;
        case Qt::ToolButtonTextBesideIcon:
            return std::pair(tool->contentsRect().width(), textWidth + iconWidth);
        default:
            return std::pair(tool->contentsRect().width(), textWidth);
        }
    }
    return std::pair(button->contentsRect().width(), textWidth);
}

// What of the window's visible widgets does not fit.
QStringList misfits(QWidget *window)
{
    QStringList found;
    const int right = window->width();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Hidden, or wholly outside what its ancestors show (a page slid away).
        if (!widget->isVisible() || widget->visibleRegion().isEmpty())
            continue;
        const int edge = widget->mapTo(window, QPoint(widget->width(), 0)).x();
        if (edge > right)
            found << QStringLiteral("%1 reaches to x=%2, past the window's %3").arg(describe(widget)).arg(edge).arg(right);
        // Inside a scroll area: past its viewport means scrolling sideways.
        for (QWidget *up = widget->parentWidget(); up && up != window && edge <= right; up = up->parentWidget()) {
            auto *scroll = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
            if (scroll && scroll->viewport() == up) {
                const int viewportEdge = up->mapTo(window, QPoint(up->width(), 0)).x();
                if (edge > viewportEdge)
                    found << QStringLiteral("%1 reaches to x=%2, past its scroll area's %3")
                                 .arg(describe(widget))
                                 .arg(edge)
                                 .arg(viewportEdge);
                break;
            }
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            const int needs = widestLine(label->fontMetrics(), shownText(label->text(), label->textFormat()));
            const int has = label->contentsRect().width() - 2 * label->margin() - 2 * std::max(label->indent(), 0);
            if (needs > has)
                found << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(describe(label), label->text()).arg(needs).arg(has);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (const auto room = buttonRoom(button); room && room->second > room->first)
                found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                             .arg(describe(button), button->text())
                             .arg(room->second)
                             .arg(room->first);
        }
    }
    return found;
}

// Lets every posted layout request and resize run.
void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}
} // namespace

Q_DECLARE_METATYPE(Builder)

class LayoutFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        QStandardPaths::setTestModeEnabled(true);
    }

    void fits_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<int>("width");
        const QList<std::pair<const char *, Builder>> screens{
            {"onboarding", [](World &w) { w.open(new OnboardingScreen(w.context())); }},
            {"main menu", [](World &w) { w.open(new MainMenuScreen(w.context())); }},
            {"create wallet: password", [](World &w) { wizardPage(w, 0); }},
            {"create wallet: phrase", [](World &w) { wizardPage(w, 1); }},
            {"create wallet: verify", [](World &w) { wizardPage(w, 2); }},
            {"create wallet: done", [](World &w) { wizardPage(w, 3); }},
            {"load wallet", [](World &w) { w.open(new LoadWalletScreen(w.context())); }},
            {"create password", [](World &w) { w.open(new CreatePasswordScreen(w.context())); }},
            {"password entry", [](World &w) { w.open(new PasswordEntryScreen(w.context())); }},
            {"wallet home",
             [](World &w) {
                 w.walletCubit().walletService().labels().setLabel(kOwn, kReceivedId,
                                                                   QStringLiteral("Miete für März, Anteil Nebenkosten"));
                 w.open(new WalletScreen(w.context()));
                 QTRY_VERIFY(loaded(w.walletCubit()));
                 // The line under the balance says the nodes disagree.
                 QTRY_VERIFY(w.find("nodeStatusButton")->property("warning").toBool());
             }},
            {"send", [](World &w) { w.open(new SendTransactionScreen(w.context())); }},
            {"send, fields refused",
             [](World &w) {
                 w.open(new SendTransactionScreen(w.context()));
                 w.find<QAbstractButton>("sendButton")->click();
             }},
            {"receive", [](World &w) { w.open(new ReceiveScreen(w.context())); }},
            {"transaction details",
             [](World &w) {
                 w.open(new TransactionDetailsScreen(
                     w.context(), Transaction(kOwn, kPeer, 1.5, QDateTime::fromSecsSinceEpoch(1736085840),
                                              QStringLiteral("e5f6a7b8c9d0e1f2a3b4c5d6e7f80912"), true)));
             }},
            {"nodes",
             [](World &w) {
                 WalletService &service = w.walletCubit().walletService();
                 QTRY_VERIFY(!service.nodes().disagreement().isEmpty());
                 w.open(new NodeStatusScreen(w.context(), service));
             }},
            {"QR scanner", [](World &w) { w.open(new QRScannerScreen(w.context())); }},
            {"mining dashboard",
             [](World &w) {
                 w.open(new MiningDashboard(w.context()));
                 QTRY_VERIFY(!w.app->registry().get<ProcessCubit>().state().terminalOutput.isEmpty());
             }},
            {"settings", [](World &w) { w.open(new SettingsScreen(w.context())); }},
            {"settings, password asked",
             [](World &w) {
                 w.wallet.preferences.setString(PrefKey::password, PasswordRecord::create(QStringLiteral("not-a-secret")));
                 w.open(new SettingsScreen(w.context()));
                 w.find<QAbstractButton>("showPhraseButton")->click();
                 w.find<QAbstractButton>("changePasswordButton")->click();
             }},
            {"message bar",
             [](World &w) {
                 w.open(new QWidget);
                 w.app->window().messages().show(
                     QCoreApplication::translate("WalletScreen", "The saved transaction labels could not be read. "
                                                                 "Labels you add now start a new list."),
                     MessageBar::Kind::error, 4s, {.dismissible = true});
             }},
        };
        for (const auto &[name, build] : screens)
            for (const int width : {1280, 420})
                QTest::addRow("%s, %d px", name, width) << build << width;
    }
    void fits()
    {
        QFETCH(Builder, build);
        QFETCH(int, width);
        World world;
        QWidget &window = world.app->window();
        window.resize(width, 820);
        build(world);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        QCOMPARE(window.width(), width);
        const QStringList found = misfits(&window);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("does not fit:\n") + found.join(u'\n')));
    }

    // Narrow, the wallet home's sidebar keeps only its icons: each entry is still named for a
    // screen reader and its tooltip, and Tab still walks them top to bottom.
    void narrowSidebarKeepsItsEntries()
    {
        World world;
        QWidget &window = world.app->window();
        window.resize(420, 820);
        world.open(new WalletScreen(world.context()));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        const QStringList names{"navWallet", "navMining", "navSettings", "logoutButton"};
        QList<QAbstractButton *> entries;
        for (const QString &name : names) {
            auto *entry = world.find<QAbstractButton>(name.toLatin1().constData());
            QVERIFY2(entry->isVisible() && entry->text().isEmpty(), qPrintable(name));
            QVERIFY2(!entry->accessibleName().isEmpty(), qPrintable(name));
            QCOMPARE(entry->toolTip(), entry->accessibleName());
            entries << entry;
        }
        QCOMPARE(entries[2]->accessibleName(), "Einstellungen");
        entries[0]->setFocus();
        for (int next = 1; next < entries.size(); ++next) {
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            QCOMPARE(window.focusWidget(), entries[next]);
        }
        // Wide again, the labels are back.
        window.resize(1280, 820);
        settle();
        QCOMPARE(entries[2]->text(), "Einstellungen");
        QVERIFY(entries[2]->toolTip().isEmpty());
    }
};

QTEST_MAIN(LayoutFitTest)
#include "tst_layoutfit.moc"
