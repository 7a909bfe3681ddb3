#include "platform/Diag.h"

#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <mutex>

namespace {
DiagObserver &observer()
{
    static DiagObserver instance;
    return instance;
}

// Bounded, so a chatty node or a long run costs a fixed amount of memory. Lines come from the
// HTTP workers and the chain's parse threads as well as the UI thread.
struct RecentLines {
    QMutex mutex;
    std::deque<QString> lines;
};

RecentLines &recent()
{
    static RecentLines instance;
    return instance;
}

void keep(const QString &line)
{
    RecentLines &kept = recent();
    const QMutexLocker lock(&kept.mutex);
    kept.lines.push_back(line.left(kRecentLineLength));
    while (kept.lines.size() > std::size_t(kRecentLines))
        kept.lines.pop_front();
}

QtMessageHandler previousHandler = nullptr;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "message";
}

void keepQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    keep(QStringLiteral("Qt %1: %2").arg(QLatin1String(levelName(type)), escapeControls(message)));
    if (previousHandler)
        previousHandler(type, context, message);
}

// Characters that can move a terminal's cursor, start an escape sequence or reorder the text
// around them: C0 and DEL, C1, and the bidirectional embeddings, overrides, isolates and marks.
bool needsEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
           || c == 0x200e || c == 0x200f || c == 0x061c;
}
} // namespace

QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const uint unit : text.toUcs4()) {
        const char32_t c = unit;
        if (c == u'\\' || !needsEscape(c)) {
            // A backslash stays as it is: the escapes only have to be harmless, not reversible.
            out.append(QString::fromUcs4(&c, 1));
            continue;
        }
        switch (c) {
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        default:
            if (c <= 0xff)
                out.append(QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0')));
            else
                out.append(QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')));
        }
    }
    return out;
}

QString withoutUrlCredentials(const QString &text)
{
    // Greedy to the last "@" before the path: a raw "@" in a password stays inside what goes.
    static const QRegularExpression credentials(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/\\s]*@"));
    QString out = text;
    return out.replace(credentials, QStringLiteral("\\1"));
}

void diag(const QString &line)
{
    const QString safe = escapeControls(withoutUrlCredentials(line));
    const QByteArray bytes = safe.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    keep(safe);
    if (observer())
        observer()(safe);
}

DiagObserver setDiagObserver(DiagObserver next)
{
    DiagObserver previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}

QStringList recentDiagnostics()
{
    RecentLines &kept = recent();
    const QMutexLocker lock(&kept.mutex);
    return QStringList(kept.lines.cbegin(), kept.lines.cend());
}

void keepQtMessages()
{
    static std::once_flag installed;
    std::call_once(installed, [] { previousHandler = qInstallMessageHandler(keepQtMessage); });
}
