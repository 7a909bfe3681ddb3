#pragma once

#include "mining/ProcessManager.h"
#include "mining/ProcessState.h"
#include "platform/Cubit.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

// The pattern of the tunnel's public URL under `domain` ("https://name.trycloudflare.com"), tolerant
// of the spaces and missing colon that copying from a terminal brings.
QRegularExpression tunnelUrlPattern(const QString &domain);
// The URLs `pattern` finds in `text`, in text order, each lower-case and without whitespace.
QStringList tunnelUrlsIn(const QRegularExpression &pattern, const QString &text);

// The mining node control: starts and stops the local node server ("python ./server/app.py --url
// URL") and the tunnel client ("cloudflared tunnel --url http://localhost:5000"), checks that the
// tunnel tool is installed, keeps a terminal log of at most 1000 lines, picks the public URL out
// of the tunnel's output, counts the mining balance while the tunnel runs, and stores the state in
// the mining state file after each change. No operation fails towards a screen: every outcome is
// a terminal line.
class ProcessCubit : public Cubit<ProcessState> {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds balancePeriod{std::chrono::seconds(60)};
        // Empty: the documents directory + "/mining_state.json".
        QString stateFilePath;
        // Writes of the state file are at least this far apart; changes in between are gathered
        // into the next write.
        std::chrono::milliseconds persistInterval{std::chrono::milliseconds(250)};
        // The domain under which the tunnel service hands out quick-tunnel host names.
        QString tunnelDomain = QStringLiteral("trycloudflare.com");
        QString releasesUrl = QStringLiteral("https://github.com/cloudflare/cloudflared/releases");
        QString linuxDownloadUrl = QStringLiteral(
            "https://github.com/cloudflare/cloudflared/releases/latest/download/cloudflared-linux-amd64");
        // Where the node server is started, so that "./server/app.py" names its script.
        // Empty: defaultServerFolder().
        QString serverFolder;
        // The node the started node forwards to: the wallet's first node, asked at each start
        // (the list can change meanwhile). Empty or unset: server/app.py's own choice.
        std::function<QString()> upstream;
        ProcessManager::Options processes;
    };

    static constexpr int kMaxTerminalLines = 1000;
    static constexpr double kBalanceStep = 0.01;

    ProcessCubit();
    explicit ProcessCubit(Options options, QObject *parent = nullptr);
    ~ProcessCubit() override;

    // The folder to start the node server from: empty (the working directory as it is) when it
    // holds server/app.py, as in the source tree; else the installed data folder beside the
    // executable's (<prefix>/share/orvan-wallet) when that holds it.
    static QString defaultServerFolder();

    void addToTerminal(const QString &line);
    // Empties the log and forgets the public URL.
    void clearTerminal();
    QCoro::Task<void> checkCloudflared();

    QCoro::Task<void> startServer(QString url);
    QCoro::Task<std::unique_ptr<ProcessManager>> createServerProcess(QString url,
                                                                     ProcessManager::TextCallback onOutput,
                                                                     ProcessManager::TextCallback onError,
                                                                     ProcessManager::ExitCallback onExit);
    QCoro::Task<void> stopServer();

    QCoro::Task<void> startMining();
    QCoro::Task<std::unique_ptr<ProcessManager>> createTunnelProcess(ProcessManager::TextCallback onOutput,
                                                                     ProcessManager::TextCallback onError,
                                                                     ProcessManager::ExitCallback onExit);
    QCoro::Task<void> stopMining();

    // Publishes the first quick-tunnel URL in `text` that differs from the current one.
    void handleCloudflareUrl(const QString &text);
    // For "Copy all" with the terminal lines joined by "\n": only the newest URL of the log counts,
    // and only while the tunnel runs, so an older URL never becomes current again.
    void handleTerminalCopy(const QString &joinedLines);

    // Cancels the balance timer, writes the state file, stops both children before it returns
    // (both are signalled at once, then killed after the grace period) and closes the holder;
    // what would be published afterwards is dropped. Nothing is left waiting for the event loop.
    void close() override;

private:
    // One operation at a time per child: a start or stop asked for while another of the same
    // child is under way waits for it, then runs its own guard.
    class Turns {
    public:
        explicit Turns(QObject *context) : m_context(context) {}

        struct Awaiter {
            Turns &turns;
            bool await_ready() noexcept;
            void await_suspend(std::coroutine_handle<> waiting) { turns.m_waiting.push_back(waiting); }
            void await_resume() noexcept {}
        };
        // co_await next(), then keep a Held until the operation ends.
        Awaiter next() { return Awaiter{*this}; }

        // Passes the turn on when it goes; does nothing once the holder itself has gone.
        class Held {
        public:
            explicit Held(Turns &turns) : m_turns(&turns), m_context(turns.m_context) {}
            Held(const Held &) = delete;
            Held &operator=(const Held &) = delete;
            ~Held();

        private:
            Turns *m_turns;
            QPointer<QObject> m_context;
        };

    private:
        void release();

        QObject *m_context;
        bool m_busy = false;
        std::deque<std::coroutine_handle<>> m_waiting;
    };

    void _startBalanceUpdates();
    void _persistState();
    void _writeStateFile();
    void _loadPersistedState();
    QString _stateFilePath() const;
    QString _pythonProgram() const;
    void _publishUrl(const QString &candidate);
    // A failure is a diagnostic line and a terminal line.
    void _reportFailure(const QString &line);

    Options m_options;
    std::unique_ptr<ProcessManager> m_serverManager;
    std::unique_ptr<ProcessManager> m_tunnelManager;
    std::unique_ptr<QTimer> m_balanceTimer;

    QRegularExpression m_urlPattern;
    Turns m_serverTurns{this};
    Turns m_tunnelTurns{this};

    QTimer m_persistTimer;
    QElapsedTimer m_sinceLastWrite;
    bool m_persistPending = false;
    // The last write failed and added its line; the write that line causes stays quiet.
    bool m_failureLineAdded = false;
};
