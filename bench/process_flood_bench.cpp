// A tunnel child that floods its standard output with short lines as fast as it can, through the
// real mining controller: how many lines per second reach the published state, how often the
// state file is rewritten, how long the event loop stalls at worst, peak memory, and whether the
// state file is one whole JSON document every time it is looked at.
//
// Usage: process_flood_bench [lines=100000] [persist interval ms=250]

#include "mining/ProcessCubit.h"
#include "platform/Async.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace std::chrono_literals;

namespace {
// Counts the completed rewrites of one file: each whole-file save lands by a rename into place.
class RewriteCounter {
public:
    RewriteCounter(const QString &dir, const QString &name) : m_name(QFile::encodeName(name))
    {
        m_fd = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~RewriteCounter() { ::close(m_fd); }

    void drain()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len && m_name == event->name)
                    ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    int count = 0;

private:
    int m_fd = -1;
    QByteArray m_name;
};

QCoro::Task<void> checkThenMine(ProcessCubit *cubit, std::function<void()> beforeMining)
{
    co_await cubit->checkCloudflared();
    beforeMining();
    co_await cubit->startMining();
}

void writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int persistMs = argc > 2 ? std::atoi(argv[2]) : 250;

    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // A tunnel stand-in that writes and flushes one short line at a time, then ends.
    writeScript(bin + QStringLiteral("/cloudflared"),
                "#!/bin/sh\n"
                "[ \"$1\" = --version ] && { echo 'cloudflared version bench'; exit 0; }\n"
                "exec /usr/bin/python3 -c 'import os, sys\n"
                "for i in range(int(sys.argv[1])): os.write(1, b\"flood line %d\\n\" % i)' " +
                    QByteArray::number(lineCount) + "\n");
    writeScript(bin + QStringLiteral("/netstat"), "#!/bin/sh\nexit 0\n");
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");

    const QString stateDir = dir.filePath(QStringLiteral("documents"));
    QDir().mkpath(stateDir);
    const QString stateFile = stateDir + QStringLiteral("/mining_state.json");
    ProcessCubit cubit(ProcessCubit::Options{
        .balancePeriod = 1h,
        .stateFilePath = stateFile,
        .persistInterval = std::chrono::milliseconds(persistMs),
        .processes = {.portMethod = PortCleaner::Method::Netstat},
    });
    RewriteCounter rewrites(stateDir, QStringLiteral("mining_state.json"));

    qint64 linesShown = 0;
    qint64 pieces = 0;
    const QChar *lastSeen = nullptr;
    QObject::connect(&cubit, &CubitBase::changed, &cubit, [&] {
        const QStringList &lines = cubit.state().terminalOutput;
        // Other changes are announced too; a new entry is a new text.
        if (lines.isEmpty() || lines.last().constData() == lastSeen ||
            !lines.last().startsWith(QStringLiteral("📤 Cloudflared: ")))
            return;
        lastSeen = lines.last().constData();
        ++pieces;
        linesShown += lines.last().count(u'\n');
    });

    // The event loop's responsiveness: the worst gap between ticks of a 1 ms timer.
    QElapsedTimer sinceTick;
    qint64 worstStallMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            worstStallMs = std::max(worstStallMs, sinceTick.elapsed());
        sinceTick.restart();
    });

    // Look at the file now and then: it must always be one whole JSON document.
    int looks = 0, broken = 0;
    QTimer looker;
    looker.setInterval(5);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        rewrites.drain();
        QFile file(stateFile);
        if (!file.open(QIODevice::ReadOnly))
            return;
        ++looks;
        if (!nlohmann::json::accept(file.readAll().toStdString()))
            ++broken;
    });

    QElapsedTimer clock;
    double floodSeconds = 0;
    QObject::connect(&cubit, &CubitBase::changed, &app, [&] {
        if (floodSeconds == 0 && cubit.state().terminalOutput.endsWith(QStringLiteral("🔄 Cloudflared process ended"))) {
            floodSeconds = clock.elapsed() / 1000.0;
            QTimer::singleShot(2 * persistMs + 50, &app, &QCoreApplication::quit);
        }
    });
    QTimer::singleShot(0, &app, [&] {
        startDetached(checkThenMine(&cubit, [&] {
            ticker.start();
            looker.start();
            clock.start();
        }));
    });
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    rewrites.drain();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines flooded:            %d\n", lineCount);
    std::printf("lines shown:              %lld in %lld terminal entries\n", (long long)linesShown, (long long)pieces);
    std::printf("flood took:               %.2f s (then %d ms for the last write)\n", floodSeconds, 2 * persistMs + 50);
    std::printf("lines shown per second:   %.0f\n", linesShown / floodSeconds);
    std::printf("state-file writes:        %d (%.1f per second)\n", rewrites.count, rewrites.count / seconds);
    std::printf("longest event-loop stall: %lld ms\n", (long long)worstStallMs);
    std::printf("peak memory (max RSS):    %.1f MB\n", usage.ru_maxrss / 1024.0);
    std::printf("state file looked at:     %d times, %d not valid JSON\n", looks, broken);
    std::printf("terminal lines kept:      %lld, file size %lld bytes\n",
                (long long)cubit.state().terminalOutput.size(), (long long)QFileInfo(stateFile).size());
    cubit.close();
    return broken == 0 && linesShown == lineCount ? 0 : 1;
}
