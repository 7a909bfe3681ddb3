// The wallet home's searchable history at 33,000 rows: the real list view (makeHistoryList, its
// delegate), TransactionListModel with labels, TransactionFilterModel and HistorySearchBar, in a
// shown window, all measured in this run:
//   baseline     the unfiltered list taking the whole history (its model reset and the view's
//                layout of every row), and a plain case-insensitive scan of the rows' texts;
//   keystrokes   keys typed into the real search field (QTest::keyClick), each timed from the
//                key to the list laid out and painted (events processed until none is left);
//   direction    the direction choice and the date range switched, timed the same way;
//   prepare      the rows' search texts made in idle slices after the load: the longest stall;
//   refreshes    rows appended by refreshes under an active search while a 1 ms timer records
//                the longest stall of the event loop; then one refresh that resets the history;
//   cold key     a refresh that resets and a key at once, before any search text is made again.
// It prints the figures in ms, the targets beside them (a key 30 ms, a stall 50 ms) and ratios
// against the baselines; it never fails on them.
//
//   QT_QPA_PLATFORM=offscreen history_filter_bench [--rows 33000]

#include "support/SplitMix.h"

#include "gui/wallet/HistoryList.h"
#include "gui/wallet/HistorySearchBar.h"
#include "gui/wallet/TransactionFilterModel.h"
#include "gui/wallet/TransactionListModel.h"
#include "gui/widgets/Theme.h"
#include "services/TransactionLabels.h"
#include "wallet/TransactionCsv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const QString kOwn = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
constexpr int kParties = 400;
const char *const kWords[] = {"rent", "groceries", "salary", "Mining payout", "gift for Anna", "loan", "coffee", "Rent May"};

QList<Transaction> makeHistory(int rows, SplitMix &random, const QList<QString> &parties, qint64 start)
{
    QList<Transaction> history;
    history.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QString &party = parties[qsizetype(random.next() % parties.size())];
        const bool sent = random.next() % 2;
        // Whole coins, halves and amounts to the satoshi-like eighth decimal.
        const std::uint64_t kind = random.next() % 3;
        const double amount = kind == 0   ? double(1 + random.next() % 500)
                              : kind == 1 ? double(1 + random.next() % 1000) / 2
                                          : double(random.next() % 100000000) / 1e8;
        const qint64 ms = random.next() % 200 == 0 ? Transaction::kUnknownTime : start + qint64(row) * 60'000 * 45;
        history.append(Transaction(sent ? kOwn : party, sent ? party : kOwn, amount, ms,
                                   QString::fromStdString(random.hex(64)), sent, quint64(row + 1)));
    }
    return history;
}

// Runs the event loop until nothing is left to do: posted events, the view's delayed layout
// (a zero timer) and the paint it asks for. Three passes reach the paint after the layout.
void settle(QListView *list)
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // A layout still pending is done here, inside the measured time.
    const int rows = list->model()->rowCount();
    if (rows > 0)
        (void)list->visualRect(list->model()->index(rows - 1, 0));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The longest gap between ticks of a 1 ms timer while it runs.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
};

struct Figures {
    std::vector<double> ms;
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

const char *verdict(double ms, double target)
{
    return ms <= target ? "ok" : "OVER";
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);
    int rows = 33000;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--rows"))
            rows = std::max(100, std::atoi(argv[i + 1]));

    SplitMix random;
    QList<QString> parties;
    for (int i = 0; i < kParties; ++i)
        parties.append(QString::fromStdString(random.hex(64)));
    const qint64 start = QDateTime(QDate(2023, 1, 1), QTime(9, 0)).toMSecsSinceEpoch();
    const QList<Transaction> history = makeHistory(rows, random, parties, start);
    // Labels on one row in 20.
    TransactionLabels labels;
    for (int row = 0; row < rows; row += 20)
        labels.setLabel(history[row], QString::fromLatin1(kWords[std::size_t(row / 20) % std::size(kWords)]));
    // Contact names for one address in 10.
    QHash<QString, QString> names;
    for (int i = 0; i < kParties; i += 10)
        names.insert(parties[i], QStringLiteral("Contact %1").arg(i));

    QWidget window;
    window.resize(1100, 800);
    auto *layout = new QVBoxLayout(&window);
    auto *model = new TransactionListModel(&window);
    model->setLabels(&labels);
    auto *filter = new TransactionFilterModel(&window);
    filter->setHistory(model);
    filter->setNameLookup([&names](const QString &address) { return names.value(address); });
    auto *bar = new HistorySearchBar(*filter, &window);
    layout->addWidget(bar);
    QListView *list = makeHistoryList(&window);
    list->setModel(filter);
    layout->addWidget(list, 1);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::printf("the window was not exposed\n");
    settle(list);

    std::printf("history_filter_bench: %d rows, %d counterparties, %d labelled, %lld named\n", rows, kParties,
                (rows + 19) / 20, static_cast<long long>(names.size()));

    // Baseline 1: the unfiltered list takes the whole history (a first load).
    QElapsedTimer timer;
    timer.start();
    model->setTransactions(history);
    settle(list);
    const double load = msSince(timer);
    // Baseline 2: a plain scan of the rows' texts, case-insensitive, no caching.
    timer.restart();
    int scanned = 0;
    for (const Transaction &transaction : history)
        scanned += counterparty(transaction).contains(QLatin1String("rent"), Qt::CaseInsensitive) ||
                   transaction.transactionId().contains(QLatin1String("rent"), Qt::CaseInsensitive) ||
                   labels.label(transaction).contains(QLatin1String("rent"), Qt::CaseInsensitive);
    const double scan = msSince(timer);
    std::printf("\nbaseline  unfiltered load + layout of %d rows: %.1f ms;  plain scan of the rows' texts: %.2f ms (%d hits)\n",
                rows, load, scan, scanned);

    // The search texts made while idle, after the load.
    StallMeter meter;
    const auto prepare = [&](bool print) {
        meter.start();
        timer.restart();
        while (!filter->isPrepared())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double took = msSince(timer);
        const double stall = meter.stopMs();
        if (print)
            std::printf("prepare   search texts of %d rows made while idle in %.1f ms; longest stall meanwhile %.2f ms (%s 50 ms)\n",
                    filter->history()->rowCount(), took, stall, verdict(stall, 50));
    };
    prepare(true);

    // Keystrokes into the real field, each to the list laid out and painted.
    QLineEdit *field = bar->searchField();
    field->setFocus();
    const auto typeKeys = [&](const char *label, const QList<Qt::Key> &keys, const QString &text) {
        Figures figures;
        QString typed;
        std::printf("\n%s\n", label);
        for (qsizetype i = 0; i < keys.size() + text.size(); ++i) {
            timer.restart();
            if (i < text.size())
                QTest::keyClick(field, text[i].toLatin1());
            else
                QTest::keyClick(field, keys[i - text.size()]);
            settle(list);
            const double ms = msSince(timer);
            figures.ms.push_back(ms);
            std::printf("  %-18s -> %6d rows  %7.2f ms  (%s 30 ms; %.2fx the unfiltered load)\n",
                        qPrintable(QLatin1Char('"') + field->text() + QLatin1Char('"')), filter->rowCount(), ms,
                        verdict(ms, 30), ms / load);
        }
        std::printf("  median %.2f ms, worst %.2f ms (%s 30 ms)\n", figures.median(), figures.max(),
                    verdict(figures.max(), 30));
        return figures;
    };
    Figures all;
    const auto keep = [&all](const Figures &f) { all.ms.insert(all.ms.end(), f.ms.begin(), f.ms.end()); };
    keep(typeKeys("keys: a label word typed, then erased",
                  {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace}, QStringLiteral("rent")));
    keep(typeKeys("keys: hexadecimal (many matches), then erased", {Qt::Key_Backspace, Qt::Key_Backspace},
                  QStringLiteral("4f")));
    keep(typeKeys("keys: an amount as typed, then Escape", {Qt::Key_Escape}, QStringLiteral("4.5")));
    keep(typeKeys("keys: a contact name, then Escape", {Qt::Key_Escape}, QStringLiteral("contact 1")));

    std::printf("\nother choices\n");
    auto *direction = bar->findChild<QComboBox *>(QStringLiteral("directionChoice"));
    auto *dates = bar->findChild<QCheckBox *>(QStringLiteral("dateRangeBox"));
    for (const auto &[label, act] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"direction Sent", [&] { direction->setCurrentIndex(1); }},
             {"direction All", [&] { direction->setCurrentIndex(0); }},
             {"date range on", [&] {
                  bar->findChild<QDateEdit *>(QStringLiteral("fromDate"))->setDate(QDate(2024, 1, 1));
                  bar->findChild<QDateEdit *>(QStringLiteral("toDate"))->setDate(QDate(2024, 6, 30));
                  dates->setChecked(true);
              }},
             {"date range off", [&] { dates->setChecked(false); }}}) {
        timer.restart();
        act();
        settle(list);
        const double ms = msSince(timer);
        all.ms.push_back(ms);
        std::printf("  %-18s -> %6d rows  %7.2f ms  (%s 30 ms)\n", label, filter->rowCount(), ms, verdict(ms, 30));
    }

    // Refreshes under an active search: each appends a few rows, one every 40 ms.
    std::printf("\nrefreshes under the search \"e\" and Sent\n");
    direction->setCurrentIndex(1);
    QTest::keyClick(field, 'e');
    settle(list);
    QList<Transaction> grown = history;
    SplitMix more{0xabcdef};
    meter.start();
    const int refreshes = 25;
    double longestCall = 0;
    int done = 0;
    QEventLoop loop;
    QTimer refresh;
    refresh.setInterval(40);
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        grown.append(makeHistory(4, more, parties, start + qint64(rows + done * 4) * 60'000 * 45));
        QElapsedTimer call;
        call.start();
        model->setTransactions(grown);
        longestCall = std::max(longestCall, msSince(call));
        if (++done == refreshes)
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    timer.restart();
    refresh.start();
    loop.exec();
    refresh.stop();
    const double appendStall = meter.stopMs();
    std::printf("  %d appends of 4 rows -> %d rows shown; longest stall %.2f ms (%s 50 ms; %.2fx the unfiltered load);"
                " longest setTransactions() %.2f ms\n",
                refreshes, filter->rowCount(), appendStall, verdict(appendStall, 50), appendStall / load, longestCall);

    // A refresh that resets: another node's history with one changed row near the start.
    QList<Transaction> changed = grown;
    changed[5] = Transaction(kOwn, parties[1], 7.25, start, QStringLiteral("replaced"), true);
    meter.start();
    QTimer::singleShot(5, &window, [&] { model->setTransactions(changed); });
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    const double resetStall = meter.stopMs();
    std::printf("  a refresh that resets %lld rows -> %d rows shown; longest stall %.2f ms (%s 50 ms; %.2fx the unfiltered load)\n",
                static_cast<long long>(changed.size()), filter->rowCount(), resetStall, verdict(resetStall, 50),
                resetStall / load);

    // The worst case: a key at once after a refresh that resets, before any search text is made
    // again: the time covers the reset's own layout too.
    prepare(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    settle(list);
    timer.restart();
    model->setTransactions(history);
    QTest::keyClick(field, 'e');
    settle(list);
    const double cold = msSince(timer);
    std::printf("\ncold key  a reset of %d rows and \"e\" at once, every search text made then -> %d rows  %.2f ms"
                " (%s 30 ms; %.2fx the unfiltered load)\n",
                rows, filter->rowCount(), cold, verdict(cold, 30), cold / load);

    std::printf("\nsummary  key/choice to list updated: median %.2f ms, worst %.2f ms (target 30 ms: %s);"
                " stall while refreshes append: %.2f ms (target 50 ms: %s)\n",
                all.median(), all.max(), verdict(all.max(), 30), appendStall, verdict(appendStall, 50));
    return 0;
}
