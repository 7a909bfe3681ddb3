// A node's "/nodes" answer, the entries kept from it, then the merge with a stored list.
#include "FuzzSupport.h"

#include "platform/AppError.h"
#include "services/NodeList.h"

#include <QSet>

// Each run reads the bytes as a "/nodes" answer, keeps its valid entries, then merges them with
// three stored lists; a FormatError means the answer was refused as a whole.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QStringList older{QStringLiteral("http://127.0.0.1:47101"), QStringLiteral("http://127.0.0.1:47102")};
    try {
        const QStringList answer = NodeList::nodeEntries(NodeList::parseNodeList(fuzzBytes(data, size)));
        for (const QString &node : answer)
            fuzzCheck(node.size() <= NodeList::kMaxNodeUrlLength && NodeList::nodeUrl(node), "only node URLs are kept");
        // The merge is tried with a fixed stored list, with an empty one, and with the answer
        // itself, where every entry repeats and the result must still hold each URL once.
        for (const QStringList &stored : {older, QStringList{}, answer}) {
            const QStringList merged = NodeList::mergeNodeLists(answer, stored);
            fuzzCheck(merged.size() <= NodeList::kMaxStoredNodes, "the stored list is bounded");
            fuzzCheck(QSet<QString>(merged.cbegin(), merged.cend()).size() == merged.size(), "no repeats");
            // Only the first kMaxStoredNodes stored entries must survive, since a longer stored
            // list cannot fit in the bounded result.
            for (const QString &node : stored.mid(0, NodeList::kMaxStoredNodes))
                fuzzCheck(merged.contains(node), "the earlier nodes stay");
        }
    } catch (const FormatError &) {
    }
    return 0;
}
