#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <optional>

class HttpClient;
class PreferenceStore;

// A chain's end: how many blocks, and the hash of the last one.
struct ChainTip {
    quint64 length = 0;
    QByteArray hash;
    friend bool operator==(const ChainTip &, const ChainTip &) = default;
};

// What a node last did for this wallet, by its last request of any kind.
struct NodeOutcome {
    enum class Kind { notAsked, answered, refused, failed };
    Kind kind = Kind::notAsked;
    qint64 milliseconds = 0; // answered or refused: how long the answer took
    int status = 0;          // answered or refused
    QString error;           // failed: the error text
    bool unreachable = false; // failed for want of an answer: the node rests a while
};

// The node that gave the last chain, when and how long it was.
struct ChainSource {
    QString url;
    QDateTime at;
    std::size_t blocks = 0;
    std::size_t unknownTimes = 0; // own transactions whose time no date can show
};

// How far the nodes the user chose vouch for the chain the balance comes from.
struct ChainConfirmation {
    enum class Kind {
        confirmed,   // another chosen node holds the same chain
        partly,      // the balance stops where a chosen node confirmed; newer blocks wait
        unconfirmed, // no chosen node other than the one read could vouch
    };
    Kind kind = Kind::confirmed;
    QString node;          // partly, unconfirmed: the node that alone gave the blocks not confirmed
    quint64 pendingBlocks = 0; // partly: blocks read but left out of the balance
    friend bool operator==(const ChainConfirmation &, const ChainConfirmation &) = default;
};

// Why the chosen nodes do not vouch for the chain read: the node that disagrees and how; the
// screen says it in words.
struct NodeDisagreement {
    enum class Kind {
        none,
        silent,              // a node that cannot say its tip did not give its chain either
        sameLength,          // another chain of the same length
        behind,              // `blocks` behind, on our chain or on one we cannot compare
        behindOnAnotherChain,
        aheadButSilent,      // says it is `blocks` ahead but did not give the blocks
        aheadOnAnotherChain,
    };
    Kind kind = Kind::none;
    QString node;
    quint64 blocks = 0;
    friend bool operator==(const NodeDisagreement &, const NodeDisagreement &) = default;
};

// The stored node list, its refresh pass, and what each node last did. A node that could not
// be reached rests for a while (longer after each failure in a row), so a dead node costs a
// refresh nothing extra.
class NodeList : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStoredNodes = 64;
    static constexpr std::chrono::seconds kFirstRest{15};
    static constexpr std::chrono::minutes kLongestRest{10};

    // `defaults`: the nodes chosen while the user has chosen none; `shortAnswerDeadline`: the
    // longest wait for a node's list of nodes.
    NodeList(PreferenceStore &preferences, HttpClient &http, QStringList defaults = {},
             std::chrono::milliseconds shortAnswerDeadline = std::chrono::seconds(3), QObject *parent = nullptr);

    // What came of a change the user asked for; anything but `done` stored nothing.
    enum class Edit { done, notAUrl, notAllowed, duplicate, full, lastNode };

    std::optional<QStringList> stored() const;
    // What every start (and a logout) begins from: the user's chosen list, else `defaults`; a
    // list grown during an earlier run never survives.
    static void restoreStartList(PreferenceStore &preferences, const QStringList &defaults);
    // The user's edits of the stored list, each written at once and used from the next refresh
    // or chain read on. Removed nodes take their outcome and tip with them; the list is never
    // left empty.
    Edit add(const QString &url);
    Edit remove(const QString &url);
    // One place earlier (-1) or later (+1).
    Edit move(const QString &url, int offset);
    Edit reset(const QStringList &defaults);
    // `text` as a node base URL: trimmed, no trailing slash, scheme and host in lower case;
    // nothing when it is no absolute URL with a host (or carries a query or fragment, which
    // the appended paths would break).
    static std::optional<QString> nodeUrl(const QString &text);
    // One refresh pass: asks every stored node that is not resting for the nodes it knows. Fails
    // only when no node list is stored; a failing node costs only its own turn.
    QCoro::Task<void> refresh();
    // The stored nodes in order, those resting left out unless all of them rest.
    QStringList awake(const QStringList &nodes) const;
    // The nodes that vouch for a chain: those the user chose in the settings, else the defaults.
    // Nodes learned from "/nodes" answers never do: any node can name any other.
    QStringList chosen() const;
    bool isChosen(const QString &url) const { return chosen().contains(url); }
    // `nodes` in the order chains are read: the chosen ones first, each part in stored order
    // but for the nodes in `later`, which go to the end of their part.
    QStringList readOrder(const QStringList &nodes, const QSet<QString> &later = {}) const;

    NodeOutcome outcome(const QString &url) const { return m_outcomes.value(url); }
    void record(const QString &url, NodeOutcome outcome);
    std::optional<ChainTip> tip(const QString &url) const;
    void recordTip(const QString &url, const ChainTip &tip);
    std::optional<ChainSource> lastChain() const { return m_lastChain; }
    void recordChain(ChainSource source);
    ChainConfirmation confirmation() const { return m_confirmation; }
    void setConfirmation(const ChainConfirmation &confirmation);
    // Kind::none while the nodes asked agree. Removing the node that disagrees takes it back.
    NodeDisagreement disagreement() const { return m_disagreement; }
    void setDisagreement(const NodeDisagreement &disagreement);

    // The entries of a "/nodes" answer, {"nodes": [text, ...]}; throws FormatError on any other shape.
    static QStringList parseNodeList(const QByteArray &body);
    // The entries of an answer that can be stored, as written: a node URL in nodeUrl's sense
    // with scheme http or https, at most kMaxNodeUrlLength characters, no control, bidirectional
    // or space character. `dropped` counts the others.
    static QStringList nodeEntries(const QStringList &entries, qsizetype *dropped = nullptr);
    static constexpr qsizetype kMaxNodeUrlLength = 2048;
    // The stored list after a good answer: the answer's entries, then the older list,
    // later repeats dropped, at most kMaxStoredNodes entries.
    static QStringList mergeNodeLists(const QStringList &answer, const QStringList &older);

signals:
    // The stored list, an outcome, a tip, the last chain or the agreement changed.
    void changed();

private:
    struct Rest {
        QElapsedTimer since;
        std::chrono::milliseconds length{0};
    };
    bool isResting(const QString &url) const;
    // `added`: a node the user just added, chosen from now on.
    void storeEdit(const QStringList &nodes, const QString &added = {});
    void forget(const QString &url);

    PreferenceStore &m_preferences;
    HttpClient &m_http;
    QStringList m_defaults;
    std::chrono::milliseconds m_shortAnswerDeadline;
    QHash<QString, NodeOutcome> m_outcomes;
    QHash<QString, ChainTip> m_tips;
    QHash<QString, Rest> m_rests;
    std::optional<ChainSource> m_lastChain;
    ChainConfirmation m_confirmation;
    NodeDisagreement m_disagreement;
    // Counts the user's edits, so a refresh pass running across one builds on the edited list.
    quint64 m_edits = 0;
};
