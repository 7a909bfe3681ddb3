#include "services/Diagnostics.h"

#include "platform/Diag.h"
#include "platform/PreferenceStore.h"
#include "platform/ProxySetting.h"
#include "services/NodeList.h"
#include "services/RecoveryPhrase.h"
#include "services/Settings.h"

#include <QRegularExpression>

namespace Diagnostics {
namespace {
constexpr int kKept = 6;
const QString kEllipsis = QStringLiteral("…");

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Separated by spaces alone, as the words are written everywhere they are joined.
QString hideWordRuns(const QString &line)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    struct Run {
        qsizetype start = -1;
        qsizetype end = -1;
        int words = 0;
    };
    QList<std::pair<qsizetype, qsizetype>> hidden;
    Run run;
    const auto close = [&] {
        if (run.words >= 3)
            hidden.append({run.start, run.end});
        run = Run();
    };
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!RecoveryPhrase::isWord(match.captured())) {
            close();
            continue;
        }
        const qsizetype start = match.capturedStart();
        const bool joined = run.words > 0 && line.sliced(run.end, start - run.end).trimmed().isEmpty();
        if (!joined)
            close();
        if (run.words == 0)
            run.start = match.capturedStart();
        run.end = match.capturedEnd();
        ++run.words;
    }
    close();
    QString out = line;
    for (auto it = hidden.crbegin(); it != hidden.crend(); ++it)
        out.replace(it->first, it->second - it->first, QStringLiteral("[words hidden]"));
    return out;
}

QString outcomeText(const NodeOutcome &outcome)
{
    switch (outcome.kind) {
    case NodeOutcome::Kind::notAsked: return QStringLiteral("not asked yet");
    case NodeOutcome::Kind::answered:
        return QStringLiteral("answered %1 in %2 ms").arg(outcome.status).arg(outcome.milliseconds);
    case NodeOutcome::Kind::refused:
        return QStringLiteral("refused with %1 in %2 ms").arg(outcome.status).arg(outcome.milliseconds);
    case NodeOutcome::Kind::failed:
        return QStringLiteral("failed%1: %2")
            .arg(outcome.unreachable ? QStringLiteral(" (resting)") : QString(), outcome.error);
    }
    return {};
}

QString confirmationText(const ChainConfirmation &confirmation)
{
    switch (confirmation.kind) {
    case ChainConfirmation::Kind::confirmed: return QStringLiteral("confirmed by another chosen node");
    case ChainConfirmation::Kind::partly:
        return QStringLiteral("partly: %1 newer blocks from %2 wait").arg(confirmation.pendingBlocks).arg(confirmation.node);
    case ChainConfirmation::Kind::unconfirmed:
        return QStringLiteral("unconfirmed: only %1 vouches").arg(confirmation.node);
    }
    return {};
}

QString proxyKindText(ProxyChoice::Kind kind)
{
    switch (kind) {
    case ProxyChoice::Kind::none: return QStringLiteral("none");
    case ProxyChoice::Kind::socks5: return QStringLiteral("SOCKS5");
    case ProxyChoice::Kind::tor: return QStringLiteral("Tor");
    }
    return {};
}
// The report's own plain English, not the screen's sentence.
QString disagreementText(const NodeDisagreement &disagreement)
{
    using Kind = NodeDisagreement::Kind;
    const QString blocks = QString::number(disagreement.blocks);
    switch (disagreement.kind) {
    case Kind::none: return {};
    case Kind::silent: return disagreement.node + QStringLiteral(" gave neither its tip nor its chain");
    case Kind::sameLength: return disagreement.node + QStringLiteral(" holds another chain of the same length");
    case Kind::behind: return disagreement.node + QStringLiteral(" is ") + blocks + QStringLiteral(" blocks behind");
    case Kind::behindOnAnotherChain:
        return disagreement.node + QStringLiteral(" is ") + blocks + QStringLiteral(" blocks behind on another chain");
    case Kind::aheadButSilent:
        return disagreement.node + QStringLiteral(" says it is ") + blocks + QStringLiteral(" blocks ahead but gave no blocks");
    case Kind::aheadOnAnotherChain:
        return disagreement.node + QStringLiteral(" is ") + blocks + QStringLiteral(" blocks ahead on another chain");
    }
    return {};
}
} // namespace

QString shortened(const QString &text)
{
    if (text.size() <= 2 * kKept + 1)
        return text;
    return text.left(kKept) + kEllipsis + text.right(kKept);
}

QString redacted(const QString &line)
{
    static const QRegularExpression hex(QStringLiteral("[0-9A-Fa-f]{24,}"));
    // Qt's own messages among the recent lines did not pass through diag().
    QString out = withoutUrlCredentials(line);
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch match = hex.match(out, from);
        if (!match.hasMatch())
            break;
        const QString shorter = shortened(match.captured());
        out.replace(match.capturedStart(), match.capturedLength(), shorter);
        from = match.capturedStart() + shorter.size();
    }
    return hideWordRuns(out);
}

Entries settings(const PreferenceStore &preferences, const Settings &settings)
{
    Entries out;
    out.append({QStringLiteral("account created"), yesNo(preferences.boolean(PrefKey::accountCreated).value_or(false))});
    const QString address = preferences.string(PrefKey::publicKey).value_or(QString());
    out.append({QStringLiteral("account address"), address.isEmpty() ? QStringLiteral("none") : shortened(address)});
    out.append({QStringLiteral("local password"),
                preferences.contains(PrefKey::password) ? QStringLiteral("set") : QStringLiteral("none")});
    out.append({QStringLiteral("stored nodes"), preferences.stringList(PrefKey::nodes).value_or(QStringList()).join(u' ')});
    const std::optional<QStringList> chosen = preferences.stringList(PrefKey::chosenNodes);
    out.append({QStringLiteral("chosen nodes"), chosen ? chosen->join(u' ') : QStringLiteral("the defaults")});
    out.append({QStringLiteral("default nodes"), settings.defaultNodeUrls.join(u' ')});
    out.append({QStringLiteral("key service"), settings.keyServiceUrl});
    out.append({QStringLiteral("phrase service"), settings.phraseServiceUrl});
    out.append({QStringLiteral("tunnel domain"), settings.tunnelDomain});
    out.append({QStringLiteral("auto-lock"),
                QStringLiteral("%1 min%2")
                    .arg(settings.autoLockAfter.count() / 60'000.0)
                    .arg(settings.autoLockFromEnvironment ? QStringLiteral(" (ORVAN_AUTO_LOCK_MINUTES)") : QString())});
    out.append({QStringLiteral("stored auto-lock"), preferences.string(PrefKey::autoLockMinutes).value_or(QStringLiteral("none"))});
    out.append({QStringLiteral("language"), preferences.string(PrefKey::language).value_or(QStringLiteral("system"))});
    const ProxyChoice proxy = ProxyChoice::stored(preferences);
    out.append({QStringLiteral("proxy"), proxyKindText(proxy.kind)});
    if (proxy.kind != ProxyChoice::Kind::none) {
        out.append({QStringLiteral("proxy host"), proxy.host});
        out.append({QStringLiteral("proxy port"), QString::number(proxy.port)});
        out.append({QStringLiteral("proxy user"), proxy.user.isEmpty() ? QStringLiteral("none") : QStringLiteral("set")});
    }
    out.append({QStringLiteral("ORVAN_PROXY"),
                settings.proxyFromEnvironment.isEmpty() ? QStringLiteral("not set") : QStringLiteral("set (decides the proxy)")});
    return out;
}

QStringList nodes(const NodeList &nodes)
{
    QStringList out;
    for (const QString &url : nodes.stored().value_or(QStringList())) {
        QString line = QStringLiteral("%1 (%2): %3")
                           .arg(url, nodes.isChosen(url) ? QStringLiteral("chosen") : QStringLiteral("learned"),
                                outcomeText(nodes.outcome(url)));
        if (const std::optional<ChainTip> tip = nodes.tip(url)) {
            line += QStringLiteral("; tip %1 blocks").arg(tip->length);
            if (!tip->hash.isEmpty())
                line += QStringLiteral(", last hash ") + QString::fromLatin1(tip->hash);
        }
        out.append(line);
    }
    if (const std::optional<ChainSource> last = nodes.lastChain())
        out.append(QStringLiteral("last chain: %1 blocks from %2 at %3 (%4 own transactions without a date)")
                       .arg(last->blocks)
                       .arg(last->url, last->at.toUTC().toString(Qt::ISODate))
                       .arg(last->unknownTimes));
    out.append(QStringLiteral("confirmation: ") + confirmationText(nodes.confirmation()));
    if (const QString disagreement = disagreementText(nodes.disagreement()); !disagreement.isEmpty())
        out.append(QStringLiteral("disagreement: ") + disagreement);
    return out;
}

QString text(const Facts &facts)
{
    QStringList out;
    out << QStringLiteral("Orvan Wallet diagnostics")
        << QStringLiteral("Version: %1 (commit %2)").arg(facts.version, facts.commit)
        << QStringLiteral("Qt: %1").arg(facts.qtVersion) << QStringLiteral("System: %1").arg(facts.system)
        << QStringLiteral("Addresses are shortened; keys, recovery words and passwords are never included.");
    out << QString() << QStringLiteral("[Settings]");
    for (const auto &[name, value] : facts.settings)
        out << name + QStringLiteral(": ") + value;
    out << QString() << QStringLiteral("[Nodes]") << facts.nodes;
    out << QString() << QStringLiteral("[Mining]") << facts.mining;
    out << QString() << QStringLiteral("[Recent diagnostic lines: %1]").arg(facts.lines.size()) << facts.lines;
    for (QString &line : out)
        line = redacted(line);
    return out.join(u'\n') + u'\n';
}
} // namespace Diagnostics
