#pragma once

#include "chain/Transaction.h"
#include "services/NodeList.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// What the wallet knows of one account's chain: the tip it has read and the account's own
// transactions up to there. A refresh asks only for the blocks after the tip.
struct ChainState {
    // How many of the last blocks' hashes are kept: enough to check a node a few blocks behind
    // at its own height.
    static constexpr std::size_t kRecentBlocks = 32;

    QString address;
    ChainTip tip;
    QList<Transaction> transactions;
    // The hashes of the last blocks read (at most kRecentBlocks), oldest first; the last is the
    // tip's.
    std::vector<QByteArray> recent;

    // Received minus sent, summed in chain order from 0.0.
    double balance() const;
    // The hash of block `height` (1-based) when it is among the recent ones.
    std::optional<QByteArray> hashAt(quint64 height) const;
    // The state as it stood after block `height`, which must be among the recent ones.
    ChainState upTo(quint64 height) const;
    std::size_t unknownTimes() const;
    // Appends the hashes of newer blocks, keeping the last kRecentBlocks.
    void addRecent(const std::vector<QByteArray> &hashes);
};

// The kept chain state on disk: one file, owner-only, written whole and atomically; it reveals
// the account's history. A file that is damaged, of another version or of another account, or
// whose hashes or times are out of form, is ignored (and replaced at the next save), never
// trusted.
class ChainStateFile {
public:
    static constexpr int kVersion = 1;

    // An empty path keeps nothing.
    explicit ChainStateFile(QString path = {});

    const QString &path() const { return m_path; }
    // The state kept for `address`; nothing otherwise, with the reason in `ignored` when a file
    // was there. Safe on any thread.
    std::optional<ChainState> load(const QString &address, QString *ignored = nullptr) const;
    // The failure's text, empty when saved; the next read then simply starts from the chain
    // again. Safe on any thread.
    QString save(const ChainState &state) const;
    // False when a file is there and could not be removed.
    bool remove() const;

    static QByteArray toJson(const ChainState &state);
    // Throws FormatError when the text is not a state of this version for `address`.
    static ChainState fromJson(const QByteArray &bytes, const QString &address);

private:
    QString m_path;
};
