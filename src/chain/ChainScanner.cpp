#include "chain/ChainScanner.h"

#include "chain/ChainRules.h"

#include "platform/AppError.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dom = simdjson::dom;

namespace {

[[noreturn]] void fail(const char *what)
{
    throw FormatError(std::string("FormatException: ") + what);
}

}  // namespace

void ChainScanner::release()
{
    m_parsed = false;
    m_chain = {};
    m_parser = simdjson::dom::parser();
}

std::size_t ChainScanner::parse(const QByteArray &body)
{
    m_parsed = false;
    m_chain = {};

    // capacity() also counts room left in front of the data (after a remove() at the front), so
    // ask for the room after the end. data_ptr() has no const overload; it only reads here.
    const bool padded = const_cast<QByteArray &>(body).data_ptr().freeSpaceAtEnd() >= kPadding;

    dom::element root;
    if (const auto error = m_parser.parse(body.constData(), std::size_t(body.size()), !padded).get(root))
        fail(simdjson::error_message(error));
    dom::object object;
    if (root.get(object) != simdjson::SUCCESS)
        fail("the answer is not a JSON object");
    dom::element chain;
    if (object.at_key("chain").get(chain) != simdjson::SUCCESS)
        fail("the answer has no \"chain\"");
    if (chain.get(m_chain) != simdjson::SUCCESS)
        fail("\"chain\" is not an array");
    m_parsed = true;

    std::size_t blocks = m_chain.size();
    if (blocks == 0xFFFFFF) {  // the stored count saturates there
        blocks = 0;
        for ([[maybe_unused]] dom::element block : m_chain)
            ++blocks;
    }
    return blocks;
}

QList<Transaction> ChainScanner::collect(const QString &ownAddress, quint64 firstBlock)
{
    if (!m_parsed)
        throw std::logic_error("ChainScanner::collect() called without a parsed chain");

    // Compared as UTF-8 bytes so that the ~99% of foreign elements cost no conversion.
    const QByteArray ownUtf8 = ownAddress.toUtf8();
    const std::string_view own(ownUtf8.constData(), std::size_t(ownUtf8.size()));
    const QString ownText = QString::fromUtf8(ownUtf8);

    std::vector<ChainRules::Match> matches;
    QList<Transaction> found;
    quint64 block = firstBlock;
    for (dom::element element : m_chain) {
        ++block;
        matches.clear();
        ChainRules::readBlock(element, own, matches);
        ChainRules::append(matches, ownText, block, found);
    }
    return found;
}
