#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

// A quick first reading of one element of "chain", for the streaming parser: the shape nodes
// write (an object whose strings are printable ASCII without escapes, whose numbers are short
// and have no exponent, nested a few levels) is checked and searched for the own address in one
// pass, several times faster than a simdjson DOM parse and the ChainRules walk.
//
// It only ever answers what they would: anything else, and anything on which a chain rule could
// fail, it leaves to them (Unsure). An element it reads is one simdjson accepts, and the own
// transactions it names are the "transaction" objects ChainRules would read; their details
// (numbers, texts, the rules on them) are still read by ChainRules.
class PlainBlockReader {
public:
    struct ExpectedKey;  // a key at its usual place in an object
    enum class Outcome {
        Read,    // the whole element: length() and ownTransactions()
        Unsure,  // not the plain shape: read it the thorough way
        Cut,     // the bytes end before the element does
    };
    struct Span {
        std::size_t begin;  // from the element's first byte
        std::size_t size;
    };

    // `own` (UTF-8) must outlive the reader.
    explicit PlainBlockReader(std::string_view own) : m_own(own) {}

    // Reads the element starting at data[0] == '{'. Only [data, data + size) is read.
    Outcome read(const char *data, std::size_t size);

    // After a Read: how many bytes the element took.
    std::size_t length() const { return std::size_t(m_p - m_begin); }
    // The own "transaction" objects of the last element read, in order.
    const std::vector<Span> &ownTransactions() const { return m_owns; }
    // The first "previous_hash" of the last element read when it is a text, else empty; points
    // into the element's bytes.
    std::string_view previousHash() const { return m_previousHash; }

private:
    enum class Step { Stop, Closed, More };  // where a container's reading stands

    Step opening(int depth, unsigned char closer);
    Step afterItem(unsigned char closer);
    template <class Member> bool object(int depth, std::span<const ExpectedKey> expected, Member &&member);
    template <class Element> bool array(int depth, Element &&element);
    bool value(int depth);
    bool container(int depth);
    bool string(std::string_view &text);
    bool number();
    bool word(std::string_view text);
    bool space();
    bool entry(int depth);
    bool transaction(int depth);
    bool cut();
    bool unsure();

    std::string_view m_own;
    const unsigned char *m_begin = nullptr;
    const unsigned char *m_p = nullptr;
    const unsigned char *m_end = nullptr;
    Outcome m_stop = Outcome::Read;
    std::vector<Span> m_owns;
    std::string_view m_previousHash;
};
