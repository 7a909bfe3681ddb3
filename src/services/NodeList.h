#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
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

    NodeList(PreferenceStore &preferences, HttpClient &http, QObject *parent = nullptr);

    std::optional<QStringList> stored() const;
    // One refresh pass: asks every stored node that is not resting for the nodes it knows. Fails
    // only when no node list is stored; a failing node costs only its own turn.
    QCoro::Task<void> refresh();
    // The stored nodes in order, those resting left out unless all of them rest.
    QStringList awake(const QStringList &nodes) const;

    NodeOutcome outcome(const QString &url) const { return m_outcomes.value(url); }
    void record(const QString &url, NodeOutcome outcome);
    std::optional<ChainTip> tip(const QString &url) const;
    void recordTip(const QString &url, const ChainTip &tip);
    std::optional<ChainSource> lastChain() const { return m_lastChain; }
    void recordChain(ChainSource source);
    // Empty while the nodes asked agree; otherwise what is wrong, in words.
    QString disagreement() const { return m_disagreement; }
    void setDisagreement(const QString &text);

    // The entries of a "/nodes" answer, {"nodes": [text, ...]}; throws FormatError on any other shape.
    static QStringList parseNodeList(const QByteArray &body);
    // The stored list after a good answer: the answer's entries, then the older list,
    // later repeats dropped, at most kMaxStoredNodes entries.
    static QStringList mergeNodeLists(const QStringList &answer, const QStringList &older);

signals:
    // An outcome, a tip, the last chain or the agreement changed.
    void changed();

private:
    struct Rest {
        QElapsedTimer since;
        std::chrono::milliseconds length{0};
    };
    bool isResting(const QString &url) const;

    PreferenceStore &m_preferences;
    HttpClient &m_http;
    QHash<QString, NodeOutcome> m_outcomes;
    QHash<QString, ChainTip> m_tips;
    QHash<QString, Rest> m_rests;
    std::optional<ChainSource> m_lastChain;
    QString m_disagreement;
};
