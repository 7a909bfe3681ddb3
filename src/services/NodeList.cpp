#include "services/NodeList.h"

#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"
#include "services/Alive.h"
#include "services/Settings.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

const QString kNoNodes = QStringLiteral("No nodes found in the preference store");
// A node's answer goes to the log only this far.
constexpr qsizetype kLoggedBytes = 1000;

QString logExcerpt(const QByteArray &body)
{
    if (body.size() <= kLoggedBytes)
        return QString::fromUtf8(body);
    return QString::fromUtf8(body.left(kLoggedBytes)) + QStringLiteral("... (%1 bytes)").arg(body.size());
}

NodeOutcome answerOutcome(int status, qint64 milliseconds)
{
    const bool answered = status == 200 || status == 304;
    return {.kind = answered ? NodeOutcome::Kind::answered : NodeOutcome::Kind::refused,
            .milliseconds = milliseconds,
            .status = status};
}

} // namespace

NodeList::NodeList(PreferenceStore &preferences, HttpClient &http, QStringList defaults,
                   std::chrono::milliseconds shortAnswerDeadline, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_http(http), m_defaults(std::move(defaults)),
      m_shortAnswerDeadline(shortAnswerDeadline)
{
}

std::optional<QStringList> NodeList::stored() const
{
    return m_preferences.stringList(PrefKey::nodes);
}

std::optional<QString> NodeList::nodeUrl(const QString &text)
{
    const QUrl url(Settings::baseUrl(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

void NodeList::restoreStartList(PreferenceStore &preferences, const QStringList &defaults)
{
    const QStringList chosen = preferences.stringList(PrefKey::chosenNodes).value_or(QStringList());
    preferences.setStringList(PrefKey::nodes, chosen.isEmpty() ? defaults : chosen);
}

NodeList::Edit NodeList::add(const QString &text)
{
    const std::optional<QString> url = nodeUrl(text);
    if (!url)
        return Edit::notAUrl;
    if (!HttpClient::allowsUrl(*url))
        return Edit::notAllowed;
    QStringList nodes = stored().value_or(QStringList());
    for (const QString &node : std::as_const(nodes))
        if (nodeUrl(node).value_or(node) == *url)
            return Edit::duplicate;
    if (nodes.size() >= kMaxStoredNodes)
        return Edit::full;
    nodes.append(*url);
    storeEdit(nodes, *url);
    return Edit::done;
}

NodeList::Edit NodeList::remove(const QString &url)
{
    QStringList nodes = stored().value_or(QStringList());
    // A node stored twice is one node: both entries go.
    if (nodes.removeAll(url) == 0)
        return Edit::done;
    if (nodes.isEmpty())
        return Edit::lastNode;
    forget(url);
    storeEdit(nodes);
    return Edit::done;
}

NodeList::Edit NodeList::move(const QString &url, int offset)
{
    QStringList nodes = stored().value_or(QStringList());
    const qsizetype from = nodes.indexOf(url);
    const qsizetype to = from + offset;
    if (from < 0 || to < 0 || to >= nodes.size())
        return Edit::done;
    nodes.move(from, to);
    storeEdit(nodes);
    return Edit::done;
}

NodeList::Edit NodeList::reset(const QStringList &defaults)
{
    if (defaults.isEmpty())
        return Edit::lastNode;
    for (const QString &url : stored().value_or(QStringList()))
        if (!defaults.contains(url))
            forget(url);
    ++m_edits;
    m_preferences.setStringList(PrefKey::nodes, defaults);
    m_preferences.remove(PrefKey::chosenNodes);
    m_preferences.sync();
    emit changed();
    return Edit::done;
}

void NodeList::storeEdit(const QStringList &nodes, const QString &added)
{
    ++m_edits;
    m_preferences.setStringList(PrefKey::nodes, nodes);
    // What the next start begins from, and who vouches for a chain: the nodes the user kept or
    // added, not those the list learned meanwhile (unless nothing else is left).
    const QStringList before = chosen();
    QStringList kept;
    for (const QString &node : nodes)
        if (node == added || before.contains(node))
            kept.append(node);
    m_preferences.setStringList(PrefKey::chosenNodes, kept.isEmpty() ? nodes : kept);
    m_preferences.sync(); // the user's choice is on disk before the next step
    emit changed();
}

void NodeList::forget(const QString &url)
{
    m_outcomes.remove(url);
    m_tips.remove(url);
    m_rests.remove(url);
    if (m_disagreement.kind != NodeDisagreement::Kind::none && url == m_disagreement.node)
        setDisagreement({});
}

void NodeList::record(const QString &url, NodeOutcome outcome)
{
    if (outcome.unreachable) {
        Rest &rest = m_rests[url];
        rest.length = rest.length.count() == 0 ? std::chrono::milliseconds(kFirstRest)
                                               : std::min<std::chrono::milliseconds>(2 * rest.length, kLongestRest);
        rest.since.start();
    } else {
        m_rests.remove(url);
    }
    m_outcomes.insert(url, std::move(outcome));
    emit changed();
}

bool NodeList::isResting(const QString &url) const
{
    const auto it = m_rests.constFind(url);
    return it != m_rests.cend() && !it->since.hasExpired(it->length.count());
}

QStringList NodeList::awake(const QStringList &nodes) const
{
    QStringList result;
    for (const QString &url : nodes)
        if (!isResting(url))
            result.append(url);
    return result.isEmpty() ? nodes : result;
}

QStringList NodeList::chosen() const
{
    const QStringList chosen = m_preferences.stringList(PrefKey::chosenNodes).value_or(QStringList());
    return chosen.isEmpty() ? m_defaults : chosen;
}

QStringList NodeList::readOrder(const QStringList &nodes, const QSet<QString> &later) const
{
    const QStringList vouching = chosen();
    QStringList parts[4]; // chosen, chosen later, learned, learned later
    for (const QString &url : nodes)
        parts[(vouching.contains(url) ? 0 : 2) + (later.contains(url) ? 1 : 0)].append(url);
    return parts[0] + parts[1] + parts[2] + parts[3];
}

std::optional<ChainTip> NodeList::tip(const QString &url) const
{
    const auto it = m_tips.constFind(url);
    return it == m_tips.cend() ? std::nullopt : std::optional<ChainTip>(*it);
}

void NodeList::recordTip(const QString &url, const ChainTip &tip)
{
    m_tips.insert(url, tip);
    emit changed();
}

void NodeList::recordChain(ChainSource source)
{
    m_lastChain = std::move(source);
    emit changed();
}

void NodeList::setConfirmation(const ChainConfirmation &confirmation)
{
    if (confirmation == m_confirmation)
        return;
    m_confirmation = confirmation;
    emit changed();
}

void NodeList::setDisagreement(const NodeDisagreement &disagreement)
{
    if (disagreement == m_disagreement)
        return;
    m_disagreement = disagreement;
    emit changed();
}

QStringList NodeList::parseNodeList(const QByteArray &body)
{
    const auto json = parseJson(body);
    if (!json.is_object() || !json.contains("nodes") || !json["nodes"].is_array())
        throw FormatError("FormatException: the answer has no \"nodes\" array");
    QStringList nodes;
    for (const auto &entry : json["nodes"]) {
        if (!entry.is_string())
            throw FormatError("FormatException: a \"nodes\" entry is not a text");
        nodes.append(QString::fromStdString(entry.get<std::string>()));
    }
    return nodes;
}

QStringList NodeList::nodeEntries(const QStringList &entries, qsizetype *dropped)
{
    const auto storable = [](const QString &entry) {
        if (entry.size() > kMaxNodeUrlLength)
            return false;
        // The text is shown and logged as written: nothing in it may steer a terminal or reorder text.
        for (const QChar c : entry)
            if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                return false;
        const std::optional<QString> url = nodeUrl(entry);
        if (!url)
            return false;
        const QString scheme = QUrl(*url).scheme();
        return scheme == u"http" || scheme == u"https";
    };
    QStringList kept;
    for (const QString &entry : entries)
        if (storable(entry))
            kept.append(entry);
    if (dropped)
        *dropped = entries.size() - kept.size();
    return kept;
}

QStringList NodeList::mergeNodeLists(const QStringList &answer, const QStringList &older)
{
    // The earlier nodes keep their place: the bound only shortens what the answer adds.
    QStringList kept;
    QSet<QString> known;
    for (const QString &node : older) {
        if (kept.size() == kMaxStoredNodes)
            break;
        if (!known.contains(node)) {
            known.insert(node);
            kept.append(node);
        }
    }
    qsizetype room = kMaxStoredNodes - kept.size();
    QStringList merged;
    QSet<QString> seen;
    for (const QString &node : answer) {
        if (seen.contains(node) || (!known.contains(node) && room == 0))
            continue;
        if (!known.contains(node))
            --room;
        seen.insert(node);
        merged.append(node);
    }
    for (const QString &node : std::as_const(kept))
        if (!seen.contains(node))
            merged.append(node);
    return merged;
}

QCoro::Task<void> NodeList::refresh()
{
    const QPointer<NodeList> self(this);
    const std::optional<QStringList> startList = stored();
    if (!startList)
        throw AppError(kNoNodes);
    // Every node of the list as it stands now is asked, whatever the answers write meanwhile.
    // An answer is stored before the list as it was at the start, or as the user last left it
    // when they changed it meanwhile, so their change holds.
    QStringList older = *startList;
    quint64 edits = m_edits;
    for (const QString &url : *startList) {
        if (isResting(url))
            continue;
        QElapsedTimer clock;
        clock.start();
        try {
            const HttpResponse response = co_await m_http.get(url + QStringLiteral("/nodes"), {}, m_shortAnswerDeadline);
            ensureAlive(self);
            record(url, answerOutcome(response.status, clock.elapsed()));
            if (response.status != 200)
                continue;
            diag(QStringLiteral("Updated nodes from ") + url + QStringLiteral(" the nodes are ") + logExcerpt(response.body));
            qsizetype dropped = 0;
            const QStringList answer = nodeEntries(parseNodeList(response.body), &dropped);
            if (dropped > 0)
                diag(QStringLiteral("Dropped %1 \"/nodes\" entries from %2 that are not node URLs").arg(dropped).arg(url));
            if (edits != m_edits) {
                edits = m_edits;
                older = stored().value_or(older);
            }
            const QStringList merged = mergeNodeLists(answer, older);
            if (merged != stored()) {
                m_preferences.setStringList(PrefKey::nodes, merged);
                emit changed();
            }
        } catch (const std::exception &e) {
            if (self)
                record(url, {.kind = NodeOutcome::Kind::failed,
                             .error = errorText(e),
                             .unreachable = dynamic_cast<const NetworkError *>(&e) != nullptr});
            diag(QStringLiteral("Error updating nodes from ") + url + QStringLiteral(": ") + errorText(e));
        }
    }
}
