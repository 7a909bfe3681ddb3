#include "chain/PlainBlockReader.h"

#include "chain/ChainBytes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using chainbytes::isSpace;
using chainbytes::same;

// Far below simdjson's limit of 1024 levels for the whole document, which a chain element starts
// two levels into.
constexpr int kMaxNesting = 32;
// simdjson reads a number of at most 19 digits without an exponent exactly and never refuses
// it; an integer of 18 digits also fits a signed 64-bit one either way round.
constexpr int kMaxDigits = 19;
constexpr int kMaxIntegerDigits = 18;

// Compared with a constant length, so the comparison is a few instructions instead of a call.
template <std::size_t N>
bool is(std::string_view key, const char (&name)[N])
{
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

bool isDigit(unsigned char b)
{
    return b >= '0' && b <= '9';
}

// What may follow a number or a word: simdjson refuses anything else glued to them.
bool endsScalar(unsigned char b)
{
    return b == ',' || b == '}' || b == ']' || isSpace(b);
}

// The first quote, control character, non-ASCII byte or backslash in [p, end), or end.
[[gnu::always_inline]] inline const unsigned char *stringStop(const unsigned char *p, const unsigned char *end)
{
#if defined(__SSE2__)
    // 64 bytes at a time. A text of exactly 64 characters (the hashes and addresses that make up
    // most of a chain) is taken by its closing quote alone, so the next step need not wait for
    // the scan: only for the branch, which is predicted.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x20);  // compared signed: also every byte from 0x80
    const auto stops = [&](const unsigned char *at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), _mm_cmplt_epi8(v, control)))));
    };
    if (end - p >= 65) {
        if (const std::uint64_t found = stops(p) | stops(p + 16) << 16 | stops(p + 32) << 32 | stops(p + 48) << 48)
            return p + std::countr_zero(found);
        if (p[64] == '"')
            return p + 64;
        p += 64;
    }
    for (; end - p >= 64; p += 64) {
        if (const std::uint64_t found = stops(p) | stops(p + 16) << 16 | stops(p + 32) << 32 | stops(p + 48) << 48)
            return p + std::countr_zero(found);
    }
#endif
    for (; p < end; ++p) {
        if (*p == '"' || *p == '\\' || *p < 0x20 || *p >= 0x80)
            return p;
    }
    return end;
}

#if defined(__SSE2__)
// Bit i set when p[i] is a decimal digit, for i < 32.
[[gnu::always_inline]] inline std::uint32_t digitMask(const unsigned char *p)
{
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const auto digits = [&](const unsigned char *at) {
        const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), zero);
        return std::uint32_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d))));
    };
    return digits(p) | digits(p + 16) << 16;
}
#endif

}  // namespace

// A key the walk expects at some place in an object, in the order nodes write them: when the
// bytes there are exactly `"key"`, one 16-byte compare takes it and the cursor moves on by a
// constant, instead of a scan for the closing quote that the next step would have to wait for.
struct PlainBlockReader::ExpectedKey {
    char quoted[16] = {};
    std::size_t size = 0;  // of the key, without the quotes

    explicit constexpr ExpectedKey(std::string_view key) : size(key.size())
    {
        quoted[0] = '"';
        for (std::size_t i = 0; i < key.size(); ++i)
            quoted[i + 1] = key[i];
        quoted[key.size() + 1] = '"';
    }
    // p has 16 readable bytes.
    bool at(const unsigned char *p) const
    {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quoted));
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want)));
        const unsigned counted = (1u << (size + 2)) - 1;
        return (same & counted) == counted;
#else
        return std::memcmp(p, quoted, size + 2) == 0;
#endif
    }
};

namespace {

constexpr PlainBlockReader::ExpectedKey kEntryKeys[] = {PlainBlockReader::ExpectedKey("transaction")};
constexpr PlainBlockReader::ExpectedKey kTransactionKeys[] = {
    PlainBlockReader::ExpectedKey("sender"), PlainBlockReader::ExpectedKey("recipient"),
    PlainBlockReader::ExpectedKey("amount"), PlainBlockReader::ExpectedKey("timestamp"),
    PlainBlockReader::ExpectedKey("transaction_id")};

}  // namespace


bool PlainBlockReader::cut()
{
    m_stop = Outcome::Cut;
    return false;
}

bool PlainBlockReader::unsure()
{
    m_stop = Outcome::Unsure;
    return false;
}

// Moves to the next byte that is not a space; false when the bytes end first.
[[gnu::always_inline]] inline bool PlainBlockReader::space()
{
    if (m_p < m_end && !isSpace(*m_p))  // compact chains have no spaces at all
        return true;
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    return m_p < m_end || cut();
}

// At a quote. Printable ASCII only, no escapes: such a text is valid UTF-8 and reads as written.
[[gnu::always_inline]] inline bool PlainBlockReader::string(std::string_view &text)
{
    const unsigned char *start = ++m_p;
    m_p = stringStop(m_p, m_end);
    if (m_p == m_end)
        return cut();
    if (*m_p != '"')
        return unsure();
    text = std::string_view(reinterpret_cast<const char *>(start), std::size_t(m_p - start));
    ++m_p;
    return true;
}

// -?(0|[1-9][0-9]*)(.[0-9]+)? with few digits; an exponent is left to simdjson.
[[gnu::always_inline]] inline bool PlainBlockReader::number()
{
    const unsigned char *p = m_p;
    if (*p == '-')
        ++p;
    const unsigned char *digits = p;
#if defined(__SSE2__)
    if (m_end - digits >= 32) {
        // Where the digits end, 32 bytes at once: a loop would be mispredicted at the end of
        // nearly every number, as their lengths vary. Bit i: digits[i] is not a digit.
        const std::uint32_t other = ~digitMask(digits);
        const int whole = std::countr_zero(other);
        if (whole == 0 || whole > kMaxIntegerDigits || (digits[0] == '0' && whole > 1))
            return unsure();
        p = digits + whole;
        if (*p == '.') {
            const int fraction = std::countr_zero(other >> (whole + 1));
            if (fraction == 0 || whole + fraction > kMaxDigits)
                return unsure();
            p += 1 + fraction;
        }
        if (!endsScalar(*p))
            return unsure();
        m_p = p;
        return true;
    }
#endif
    if (p < m_end && *p == '0') {
        ++p;
    } else {
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == digits)
            return p == m_end ? cut() : unsure();
    }
    if (p - digits > kMaxIntegerDigits)
        return unsure();
    if (p < m_end && *p == '.') {
        const unsigned char *fraction = ++p;
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == fraction && p < m_end)
            return unsure();
        if (p - digits - 1 > kMaxDigits)
            return unsure();
    }
    if (p == m_end)
        return cut();
    if (!endsScalar(*p))
        return unsure();
    m_p = p;
    return true;
}

[[gnu::always_inline]] inline bool PlainBlockReader::word(std::string_view text)
{
    if (std::size_t(m_end - m_p) <= text.size())
        return cut();
    if (std::memcmp(m_p, text.data(), text.size()) != 0 || !endsScalar(m_p[text.size()]))
        return unsure();
    m_p += text.size();
    return true;
}

// At an opening bracket: Closed when the closing one follows at once (then read), More at the
// first item's first byte, Stop when the reading stops (m_stop says why).
[[gnu::always_inline]] inline PlainBlockReader::Step PlainBlockReader::opening(int depth, unsigned char closer)
{
    if (depth > kMaxNesting) {
        unsure();
        return Step::Stop;
    }
    ++m_p;
    if (!space())
        return Step::Stop;
    if (*m_p == closer) {
        ++m_p;
        return Step::Closed;
    }
    return Step::More;
}

// After an item, at the next byte that is not a space: the same answers, More after a comma.
[[gnu::always_inline]] inline PlainBlockReader::Step PlainBlockReader::afterItem(unsigned char closer)
{
    if (*m_p == closer) {
        ++m_p;
        return Step::Closed;
    }
    if (*m_p != ',') {
        unsure();
        return Step::Stop;
    }
    ++m_p;
    return space() ? Step::More : Step::Stop;
}

// At '{'. member(key, depth) reads each member's value, from its first byte.
template <class Member>
[[gnu::always_inline]] inline bool PlainBlockReader::object(int depth, std::span<const ExpectedKey> expected,
                                                            Member &&member)
{
    Step step = opening(depth, '}');
    for (std::size_t index = 0; step == Step::More; ++index, step = afterItem('}')) {
        std::string_view key;
        if (*m_p != '"')
            return unsure();
        if (index < expected.size() && m_end - m_p >= 16 && expected[index].at(m_p)) {
            key = std::string_view(reinterpret_cast<const char *>(m_p) + 1, expected[index].size);
            m_p += expected[index].size + 2;
        } else if (!string(key)) {
            return false;
        }
        if (!space())
            return false;
        if (*m_p != ':')
            return unsure();
        ++m_p;
        if (!space() || !member(key, depth) || !space())
            return false;
    }
    return step == Step::Closed;
}

// At '['. element(depth) reads each element, from its first byte.
template <class Element>
[[gnu::always_inline]] inline bool PlainBlockReader::array(int depth, Element &&element)
{
    Step step = opening(depth, ']');
    for (; step == Step::More; step = afterItem(']'))
        if (!element(depth) || !space())
            return false;
    return step == Step::Closed;
}

// Any value, at its first byte: checked, not kept. Containers go out of line, so that the
// scalars that make up nearly all of a chain are read inline.
[[gnu::always_inline]] inline bool PlainBlockReader::value(int depth)
{
    std::string_view text;
    switch (*m_p) {
    case '"':
        return string(text);
    case '{':
    case '[':
        return container(depth);
    case 't':
        return word("true");
    case 'f':
        return word("false");
    case 'n':
        return word("null");
    default:
        return *m_p == '-' || isDigit(*m_p) ? number() : unsure();
    }
}

[[gnu::noinline]] bool PlainBlockReader::container(int depth)
{
    if (*m_p == '{')
        return object(depth + 1, {}, [this](std::string_view, int d) { return value(d); });
    return array(depth + 1, [this](int d) { return value(d); });
}

// An element of "transactions": an object whose first "transaction" is null or an object.
[[gnu::always_inline]] inline bool PlainBlockReader::entry(int depth)
{
    if (*m_p != '{')
        return unsure();  // a chain rule fails
    bool seen = false;
    return object(depth + 1, kEntryKeys, [&](std::string_view key, int d) {
        if (seen || !is(key, "transaction"))
            return value(d);
        seen = true;
        if (*m_p == 'n')
            return word("null");
        return *m_p == '{' ? transaction(d) : unsure();
    });
}

// A "transaction" object: own when its first "sender" or first "recipient" is the own address.
[[gnu::always_inline]] inline bool PlainBlockReader::transaction(int depth)
{
    enum class Kind { Absent, Text, Other };
    const unsigned char *start = m_p;
    Kind senderKind = Kind::Absent;
    Kind recipientKind = Kind::Absent;
    std::string_view sender;
    std::string_view recipient;
    const auto party = [&](Kind &kind, std::string_view &text, int d) {
        if (*m_p != '"') {
            kind = Kind::Other;
            return value(d);
        }
        kind = Kind::Text;
        return string(text);
    };
    const bool read = object(depth + 1, kTransactionKeys, [&](std::string_view key, int d) {
        if (senderKind == Kind::Absent && is(key, "sender"))
            return party(senderKind, sender, d);
        if (recipientKind == Kind::Absent && is(key, "recipient"))
            return party(recipientKind, recipient, d);
        return value(d);
    });
    if (!read)
        return false;
    if (senderKind == Kind::Absent || recipientKind == Kind::Absent)
        return true;  // ChainRules passes it over
    if (senderKind == Kind::Other || recipientKind == Kind::Other)
        return unsure();  // a chain rule fails
    if (same(sender, m_own) || same(recipient, m_own))
        m_owns.push_back({std::size_t(start - m_begin), std::size_t(m_p - start)});
    return true;
}

PlainBlockReader::Outcome PlainBlockReader::read(const char *data, std::size_t size)
{
    m_begin = m_p = reinterpret_cast<const unsigned char *>(data);
    m_end = m_begin + size;
    m_stop = Outcome::Read;
    m_owns.clear();
    m_previousHash = {};
    bool seen = false;
    bool hashSeen = false;
    const bool read = object(1, {}, [&](std::string_view key, int depth) {
        if (!hashSeen && is(key, "previous_hash")) {
            hashSeen = true;
            return *m_p == '"' ? string(m_previousHash) : value(depth);
        }
        if (seen || !is(key, "transactions"))
            return value(depth);
        seen = true;
        if (*m_p == 'n')
            return word("null");
        if (*m_p != '[')
            return unsure();  // a chain rule fails
        return array(depth + 1, [this](int d) { return entry(d); });
    });
    return read ? Outcome::Read : m_stop;
}
