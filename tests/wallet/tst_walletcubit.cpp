/*
 * Drives WalletCubit against FakeServer nodes and a key service and checks the sequence of states
 * it publishes through `changed`. Each test builds its fakes and a WalletFixture, then a cubit
 * with a chosen refresh interval; QTRY_* and runTask spin the event loop while the cubit's
 * coroutines run. The cases cover a first load with no node up, one publication per load, a send
 * that refuses a second send and skips refresh ticks, reload ordering after a send, payment
 * notices checked across two nodes, logout, and teardown while a read is pending.
 */
#include "services/WalletService.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/ServedChain.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
const char *kindOf(const WalletState &state)
{
    // The order must follow the alternatives of WalletState, because index() picks the name; for
    // example, index 2 gives "Loaded".
    static const char *names[] = {"Initial", "Loading", "Loaded", "Error", "InProgress"};
    return names[state.index()];
}

// Every publication of a holder, in order.
struct Publications {
    explicit Publications(WalletCubit &cubit)
    {
        // The cubit is the connection context, so the recording ends when the cubit is destroyed.
        QObject::connect(&cubit, &CubitBase::changed, &cubit, [this, &cubit] {
            kinds.append(QString::fromLatin1(kindOf(cubit.state())));
            states.push_back(cubit.state());
        });
    }
    QStringList kinds;
    std::vector<WalletState> states;
};
} // namespace

class WalletCubitTest : public QObject {
    Q_OBJECT

private:
    // A node with one received transaction of 5.0 and a key service that takes its time.
    void serve(FakeServer &node, FakeServer &keyService, std::chrono::milliseconds signDelay = 0ms)
    {
        // /chain holds one block with 5.0 from kPeer to kOwn, a new transaction is accepted with
        // 201, and signing answers after signDelay.
        node.get("/nodes", 404, "");
        node.get("/chain", 200, chain({{tx(WalletFixture::kPeer, WalletFixture::kOwn, "5.0")}}));
        node.post("/transactions/new", 201, "{}");
        keyService.reply("POST", "/sign_transaction", {200, R"({"signature":"ab"})", signDelay});
    }

    std::unique_ptr<WalletCubit> makeCubit(WalletFixture &wallet, std::chrono::milliseconds refresh)
    {
        return std::make_unique<WalletCubit>(
            std::make_unique<WalletService>(wallet.preferences, wallet.credentials, wallet.http, wallet.settings),
            refresh, 10ms);
    }

private slots:
    void creationWithAllNodesDown()
    {
        WalletFixture wallet;
        // The only node is a loopback address the loads are expected to fail on.
        wallet.preferences.setStringList(PrefKey::nodes, {QStringLiteral("http://127.0.0.1:1")});
        auto cubit = makeCubit(wallet, 50ms);
        // The cubit is already Loading when it is constructed, before any listener is connected.
        QCOMPARE(kindOf(cubit->state()), "Loading"); // a screen never sees WalletInitial
        Publications seen(*cubit);

        QTRY_VERIFY(!seen.kinds.isEmpty());
        QCOMPARE(seen.kinds.first(), "Error");
        const WalletError &error = std::get<WalletError>(seen.states.front());
        QCOMPARE(error.kind, WalletError::Kind::load);
        QCOMPARE(error.error, "Exception: Error calculating balance: Exception: "
                              "Failed to get transactions from any available node");
        // The refresh timer runs all the same.
        QTRY_COMPARE(seen.kinds.mid(0, 3), (QStringList{"Error", "Loading", "Error"}));
    }

    void identicalLoadsAreEachAnnounced()
    {
        FakeServer node, keyService;
        serve(node, keyService);
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 1h);
        // The refresh interval is an hour, so no tick comes between the calls below.
        QTRY_COMPARE(kindOf(cubit->state()), "Loaded");

        Publications seen(*cubit);
        runTask(cubit->getBalance());
        runTask(cubit->getBalance());
        // Each getBalance publishes Loading and then Loaded, even when the result is the same as
        // before.
        QCOMPARE(seen.kinds, (QStringList{"Loading", "Loaded", "Loading", "Loaded"}));
        const auto &loaded = std::get<WalletLoaded>(seen.states.back());
        QCOMPARE(loaded.balance, 5.0);
        QCOMPARE(loaded.transactions.size(), 1);
    }

    void sendRefusesASecondAndSkipsTicks()
    {
        FakeServer node, keyService;
        // Signing takes 400 ms, longer than the 250 ms wait below, so the first send is still
        // running during that wait.
        serve(node, keyService, 400ms);
        WalletFixture wallet;
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 100ms);
        runTask(cubit->walletService()._updateKeys());

        // The send starts the moment a load has ended, so no load is in flight.
        std::unique_ptr<Publications> seen;
        SendResult first;
        bool firstDone = false;
        // Shared so the lambda can hold its own connection and disconnect after the first Loaded;
        // the send then starts only once.
        auto starter = std::make_shared<QMetaObject::Connection>();
        *starter = connect(cubit.get(), &CubitBase::changed, this, [&, starter] {
            if (!std::holds_alternative<WalletLoaded>(cubit->state()))
                return;
            disconnect(*starter);
            seen = std::make_unique<Publications>(*cubit);
            // QCoro::connect runs the lambda when the send ends, without blocking this handler.
            QCoro::connect(cubit->sendTransaction(WalletFixture::kPeer, 1.0), this, [&](const SendResult &result) {
                first = result;
                firstDone = true;
            });
        });
        QTRY_VERIFY(seen);
        QCOMPARE(seen->kinds, QStringList{"InProgress"});
        // A snapshot, so the check below shows that refresh ticks read no chain while the send
        // runs.
        const int chainReads = node.count("GET", "/chain");

        // A second send is refused with busy at once.
        QCOMPARE(runTask(cubit->sendTransaction(WalletFixture::kPeer, 2.0)).kind, SendResult::Kind::busy);
        QTest::qWait(250); // two or three refresh ticks while the key service is still signing
        QCOMPARE(seen->kinds, QStringList{"InProgress"});
        QCOMPARE(node.count("GET", "/chain"), chainReads);

        QTRY_VERIFY(firstDone);
        QCOMPARE(first.kind, SendResult::Kind::sent);
        // The detail names the node the transaction was posted to.
        QCOMPARE(first.detail, node.url());
        // After the send, a reload publishes Loaded.
        QCOMPARE(seen->kinds.mid(0, 2), (QStringList{"InProgress", "Loaded"}));
        // Only one signing request arrives, because the busy send never reached the key service.
        QCOMPARE(keyService.count("POST", "/sign_transaction"), 1);
    }

    void loadDuringSendShowsNoLoading()
    {
        FakeServer node, keyService;
        serve(node, keyService, 300ms);
        WalletFixture wallet;
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 1h);
        QTRY_COMPARE(kindOf(cubit->state()), "Loaded");

        Publications seen(*cubit);
        bool sent = false;
        QCoro::connect(cubit->sendTransaction(WalletFixture::kPeer, 1.0), this, [&] { sent = true; });
        // A load asked for during the send publishes no Loading of its own.
        runTask(cubit->getBalance());
        QCOMPARE(seen.kinds, (QStringList{"InProgress", "Loaded"}));
        QTRY_VERIFY(sent);
        // The load that follows the send no longer finds the send running.
        QCOMPARE(seen.kinds, (QStringList{"InProgress", "Loaded", "Loading", "Loaded"}));
    }

    // The reload after a send never joins a read that began before it.
    void reloadAfterSendReadsAfterTheSend()
    {
        FakeServer node, keyService;
        serve(node, keyService);
        // Overrides the /chain reply from serve() with the same chain held back 1500 ms.
        node.reply("GET", "/chain", {200, chain({{tx(WalletFixture::kPeer, WalletFixture::kOwn, "5.0")}}), 1500ms});
        WalletFixture wallet;
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 1h);
        // The first read is already counted while its answer is still held back.
        QTRY_COMPARE(node.count("GET", "/chain"), 1); // the first load is downloading the old chain

        // get() replaces the delayed reply with a chain that also holds the 1.0 sent; a balance of
        // 5 - 1 = 4 shows the reload read this chain instead of joining the held-back read.
        node.get("/chain", 200, chain({{tx(WalletFixture::kPeer, WalletFixture::kOwn, "5.0")},
                                       {tx(WalletFixture::kOwn, WalletFixture::kPeer, "1.0")}}));
        const SendResult sent = runTask(cubit->sendTransaction(WalletFixture::kPeer, 1.0));
        QCOMPARE(sent.kind, SendResult::Kind::sent);
        QCOMPARE(sent.detail, node.url());
        QCOMPARE(std::get<WalletLoaded>(cubit->state()).balance, 4.0);
        // One read for the first load and one for the reload.
        QCOMPARE(node.count("GET", "/chain"), 2);
    }

    void failedReloadAfterSendEndsInError()
    {
        FakeServer node, keyService;
        serve(node, keyService);
        WalletFixture wallet;
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 1h);
        QTRY_COMPARE(kindOf(cubit->state()), "Loaded");

        // Only the chain fails; posting the transaction still gets 201, so the send counts as
        // sent.
        node.get("/chain", 500, "");
        Publications seen(*cubit);
        const SendResult result = runTask(cubit->sendTransaction(WalletFixture::kPeer, 1.0));
        QCOMPARE(result.kind, SendResult::Kind::sent);
        QCOMPARE(result.detail, node.url());
        // The failed reload goes straight from InProgress to Error, with no Loaded in between.
        QCOMPARE(seen.kinds, (QStringList{"InProgress", "Error"}));
        QCOMPARE(std::get<WalletError>(seen.states.back()).kind, WalletError::Kind::load);
    }

    void refusedSigningStillReloads()
    {
        FakeServer node, keyService;
        serve(node, keyService);
        // Replaces the signing reply from serve() with a 400.
        keyService.post("/sign_transaction", 400, R"({"error":"bad key"})");
        WalletFixture wallet;
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 1h);
        QTRY_COMPARE(kindOf(cubit->state()), "Loaded");
        Publications seen(*cubit);
        const SendResult refused = runTask(cubit->sendTransaction(WalletFixture::kPeer, 1.0));
        QCOMPARE(refused.kind, SendResult::Kind::failed);
        QCOMPARE(refused.detail, "Exception: Failed to sign transaction");
        QCOMPARE(seen.kinds, (QStringList{"InProgress", "Loaded"}));
        // A refused signing never posts the transaction, but the reload still publishes Loaded.
        QCOMPARE(node.count("POST", "/transactions/new"), 0);
    }

    // Each load is held against the account's previous one: incoming transactions new since then
    // are announced once, summed, after the state that lists them. A second chosen node vouches.
    void paymentsReceivedAfterTheFirstLoad()
    {
        FakeServer node, witness, keyService;
        serve(node, keyService);
        const QString own = WalletFixture::kOwn, peer = WalletFixture::kPeer;
        Chain blocks;
        // Adds a block, then serves the whole chain, its tails and its tip again from both nodes.
        const auto grow = [&](Block block) {
            blocks.add(std::move(block));
            blocks.serve(node);
            blocks.serve(witness);
        };
        grow({tx(peer, own, "5.0")});
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {node.url(), witness.url()});
        wallet.settings.defaultNodeUrls = {node.url(), witness.url()};
        auto cubit = makeCubit(wallet, 1h);
        QList<double> totals;
        QStringList stateAtSignal;
        connect(cubit.get(), &WalletCubit::paymentsReceived, this, [&](double total) {
            totals.append(total);
            stateAtSignal.append(QString::fromLatin1(kindOf(cubit->state())));
        });
        QTRY_COMPARE(kindOf(cubit->state()), "Loaded");
        runTask(cubit->getBalance());
        // The first load only records the incoming transactions it finds.
        QCOMPARE(totals, QList<double>()); // the first load only takes note

        // Incoming 0.1 and 0.2 sum to 0.3; the outgoing 9.0 is not counted.
        grow({tx(peer, own, "0.1", "1700000100.0", "a"), tx(own, peer, "9.0", "1700000100.0", "b"),
              tx(peer, own, "0.2", "1700000200.0", "c")});
        runTask(cubit->getBalance());
        QCOMPARE(totals, QList<double>{0.3});
        // The cubit's state is already Loaded when the signal arrives.
        QCOMPARE(stateAtSignal, QStringList{"Loaded"});

        // Outgoing only, so no signal follows.
        grow({tx(own, peer, "1.0", "1700000300.0", "d")}); // sent only
        runTask(cubit->getBalance());
        // A transaction without an id is known by its whole value.
        grow({tx(peer, own, "1.25", "1700000400.0", ""), tx(peer, own, "2.0", "1700000400.0", "")});
        runTask(cubit->getBalance());
        runTask(cubit->getBalance());
        // A failed load forgets nothing.
        for (FakeServer *server : {&node, &witness}) {
            server->get("/chain", 500, "");
            // Both the whole chain and the tail after the current tip fail on both nodes, so the
            // load ends in Error.
            server->get(Chain::tailTarget(blocks.blocks.size(), blocks.tipHash()), 500, "");
        }
        runTask(cubit->getBalance());
        QCOMPARE(kindOf(cubit->state()), "Error");
        // A payment only the node read knows of is no news yet: it is once another node holds it.
        blocks.add({tx(peer, own, "4.0", "1700000500.0", "e")});
        // serve() sets the node's tail replies back to 200 but leaves the witness answering 500,
        // so only the node can show block e.
        blocks.serve(node);
        runTask(cubit->getBalance());
        QCOMPARE(totals, (QList<double>{0.3, 3.25}));
        blocks.serve(witness);
        runTask(cubit->getBalance());
        QCOMPARE(totals, (QList<double>{0.3, 3.25, 4.0}));
    }

    // After a logout the next account's first load only takes note, be it the same account again.
    void firstLoadAfterALogoutTakesNote_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("another account") << "other-address";
        QTest::newRow("the same account again") << WalletFixture::kOwn;
    }
    void firstLoadAfterALogoutTakesNote()
    {
        QFETCH(QString, account);
        FakeServer node, witness, keyService;
        serve(node, keyService);
        Chain blocks;
        blocks.add({tx(WalletFixture::kPeer, WalletFixture::kOwn, "5.0")});
        blocks.serve(node);
        blocks.serve(witness);
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {node.url(), witness.url()});
        wallet.settings.defaultNodeUrls = {node.url(), witness.url()};
        auto cubit = makeCubit(wallet, 1h);
        QList<double> totals;
        connect(cubit.get(), &WalletCubit::paymentsReceived, this, [&](double total) { totals.append(total); });
        QTRY_COMPARE(kindOf(cubit->state()), "Loaded");

        // Forget the keys and then switch the account, so the next load counts as a first load and
        // 3.0 is not announced.
        cubit->walletService().forgetKeys(); // as the logout does
        wallet.preferences.setString(PrefKey::publicKey, account);
        blocks.add({tx(WalletFixture::kPeer, account, "3.0", "1700000100.0", "p1")});
        blocks.serve(node);
        blocks.serve(witness);
        runTask(cubit->getBalance());
        QCOMPARE(cubit->walletService().publicKey(), account);
        QCOMPARE(totals, QList<double>());

        blocks.add({tx(WalletFixture::kPeer, account, "0.5", "1700000200.0", "p2")});
        blocks.serve(node);
        blocks.serve(witness);
        runTask(cubit->getBalance());
        // The load after that announces only the new 0.5.
        QCOMPARE(totals, QList<double>{0.5});
    }

    // After a logout the periodic refresh sends nothing: no chain, no tip, no list of nodes.
    void nothingGoesOutAfterALogout()
    {
        FakeServer node, keyService;
        serve(node, keyService);
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        // Node updates and wallet refresh both tick every 20 ms.
        wallet.settings.nodeUpdateInterval = 20ms;
        auto cubit = makeCubit(wallet, 20ms);
        QTRY_COMPARE(kindOf(cubit->state()), "Loaded");
        // Two /nodes requests show that the timers are running.
        QTRY_VERIFY(node.count("GET", "/nodes") >= 2); // both timers tick

        // As the logout does: the keys go, then the service forgets them.
        runTask(wallet.credentials.remove(PrefKey::privateKey));
        wallet.preferences.remove(PrefKey::publicKey);
        cubit->walletService().forgetKeys();
        // Lets a tick that had already started finish before the count is taken.
        QTest::qWait(100); // a tick that had started has ended
        const std::size_t asked = node.requests().size();
        QTest::qWait(300);
        // No request of any kind arrives in the next 300 ms.
        QCOMPARE(node.requests().size(), asked);
    }

    void destroyedWhileLoading()
    {
        // The holder and its service go while a chain read is still waiting for its node.
        FakeServer node, keyService;
        serve(node, keyService);
        // An empty chain held back 200 ms, so the read is still pending when the cubit goes.
        node.reply("GET", "/chain", {200, chain({}), 200ms});
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 1h);
        QTRY_COMPARE(node.count("GET", "/chain"), 1);
        DiagCapture diag;
        // Destroys the cubit and its service while the chain read waits for its answer.
        cubit.reset();
        QTest::qWait(400); // the answer arrives and must find nothing to resume into
        QCOMPARE(node.count("GET", "/chain"), 1);
        // The answer that arrives later must produce no diagnostic line from the abandoned read.
        QVERIFY(diag.linesStartingWith("the legnth of chain is").isEmpty());
    }

    void nothingIsPublishedAfterClose()
    {
        FakeServer node, keyService;
        serve(node, keyService);
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
        auto cubit = makeCubit(wallet, 20ms);
        Publications seen(*cubit);
        // Closed right after construction: the first load's read still goes out, but no state is
        // published and no refresh follows.
        cubit->close();
        QTest::qWait(150);
        QVERIFY(seen.kinds.isEmpty());
        QCOMPARE(node.count("GET", "/chain"), 1); // the first load only; no refresh ticks
    }
};

// A core application without a GUI, which gives the event loop the network and timers need.
QTEST_GUILESS_MAIN(WalletCubitTest)
#include "tst_walletcubit.moc"
