#include "chain/ChainStreamParser.h"

#include "chain/ChainBytes.h"
#include "chain/ChainRules.h"
#include "chain/PlainBlockReader.h"

#include "platform/AppError.h"

#include <simdjson.h>
#include <sodium/crypto_hash_sha256.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dom = simdjson::dom;
using simdjson::error_code;

namespace {

using chainbytes::isSpace;

constexpr std::size_t kPadding = simdjson::SIMDJSON_PADDING;
// simdjson refuses a document once its nesting reaches this depth.
constexpr std::size_t kMaxDepth = simdjson::DEFAULT_MAX_DEPTH;
// An element nested this deep has met the limit already (the whole document's depth is at least
// the element's bracket count less one), so its scan stops there and its memory stays bounded.
constexpr int kDepthCutoff = int(kMaxDepth) + 8;
// Never reached (the body is capped far below); tells the compiler the copy below is bounded.
constexpr std::size_t kMaxElementCut = std::size_t(1) << 40;

[[noreturn]] void fail(const std::string &what)
{
    throw FormatError("FormatException: " + what);
}

bool isOperator(unsigned char b)
{
    return b == '{' || b == '}' || b == '[' || b == ']' || b == ':' || b == ',';
}

char closerOf(char opener)
{
    return opener == '{' ? '}' : ']';
}

// The first stage of simdjson, as far as its failures go: strings (with escapes counted over the
// whole input, as simdjson counts them), control characters inside strings, UTF-8 validity.
struct Stage1 {
    bool inString = false;
    bool escape = false;      // the previous byte is a backslash that escapes this one
    bool afterScalar = false; // the previous byte belongs to a value other than a string
    unsigned utf8Need = 0;
    unsigned char utf8Low = 0x80;
    unsigned char utf8High = 0xBF;
    bool utf8Error = false;
    bool unescaped = false;

    void utf8(unsigned char b)
    {
        if (utf8Need) {
            if (b >= utf8Low && b <= utf8High) {
                --utf8Need;
                utf8Low = 0x80;
                utf8High = 0xBF;
                return;
            }
            utf8Error = true;
            utf8Need = 0;
            utf8Low = 0x80;
            utf8High = 0xBF;
        }
        if (b < 0x80)
            return;
        if (b >= 0xC2 && b <= 0xDF) {
            utf8Need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            utf8Need = 2;
            if (b == 0xE0)
                utf8Low = 0xA0;
            else if (b == 0xED)
                utf8High = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            utf8Need = 3;
            if (b == 0xF0)
                utf8Low = 0x90;
            else if (b == 0xF4)
                utf8High = 0x8F;  // nothing above U+10FFFF
        } else {
            utf8Error = true;
        }
    }

    // Only what can still fail: after a structural failure nothing but this stage decides.
    void consume(const unsigned char *p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            if (b >= 0x80 || utf8Need)
                utf8(b);
            if (inString && b < 0x20)
                unescaped = true;
            if (escape)
                escape = false;
            else if (b == '\\')
                escape = true;
            else if (b == '"')
                inString = !inString;
        }
    }
};

// A byte buffer with simdjson's padding after its end, reused from element to element.
class PaddedBuffer {
public:
    const char *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    void clear() { m_size = 0; }
    // Gives the memory back.
    void release() { *this = PaddedBuffer(); }
    void append(const char *p, std::size_t n)
    {
        reserve(m_size + n);
        std::memcpy(m_data.get() + m_size, p, n);
        m_size += n;
    }
    void push(char c)
    {
        reserve(m_size + 1);
        m_data[m_size++] = c;
    }
    // The byte after the end reads as '\0', as after a QByteArray: a walk that runs past the
    // end of a cut document stops there.
    void terminate()
    {
        reserve(m_size);
        m_data[m_size] = '\0';
    }
    void swap(PaddedBuffer &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void reserve(std::size_t n)
    {
        if (n + kPadding <= m_capacity)
            return;
        const std::size_t capacity = std::max(n + kPadding, m_capacity * 2);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size)
            std::memcpy(bigger.get(), m_data.get(), m_size);
        m_data = std::move(bigger);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The last blocks' bytes, for their hashes at the end: hashing every block would cost more than
// the parse. A block read from `held` changes buffers with its slot (no copy); one that lies in
// the piece is kept as a view and copied only when the piece is about to go (settle()).
class RecentBlocks {
public:
    static constexpr std::size_t kCount = 32;

    explicit RecentBlocks(std::size_t budget) : m_budget(budget) {}

    void view(const char *bytes, std::size_t size)
    {
        Slot &slot = next();
        slot.view = bytes;
        slot.size = size;
    }
    // Takes the bytes of `buffer`, which gets an old slot's buffer back to reuse.
    void take(PaddedBuffer &buffer)
    {
        Slot &slot = next();
        slot.bytes.swap(buffer);
        slot.size = slot.bytes.size();
        keepWithinBudget();
    }
    void copy(const char *bytes, std::size_t size)
    {
        Slot &slot = next();
        slot.bytes.clear();
        slot.bytes.append(bytes, size);
        slot.size = size;
    }
    // Before the piece the views point into goes away.
    void settle()
    {
        if (m_sinceSettle == 0)
            return;
        for (std::size_t k = 1; k <= std::min(m_sinceSettle, kCount); ++k) {
            Slot &slot = m_slots[(m_count - k) % kCount];
            if (slot.view) {
                slot.bytes.clear();
                slot.bytes.append(slot.view, slot.size);
                slot.view = nullptr;
            }
        }
        m_sinceSettle = 0;
        keepWithinBudget();
    }
    std::string_view last() const
    {
        if (m_count == 0)
            return {};
        const Slot &slot = m_slots[(m_count - 1) % kCount];
        return {slot.view ? slot.view : slot.bytes.data(), slot.size};
    }
    // Oldest first; after settle().
    std::vector<QByteArray> hashes()
    {
        std::vector<QByteArray> out;
        const std::size_t n = std::min(m_count, kCount);
        out.reserve(n);
        for (std::size_t k = n; k > 0; --k) {
            Slot &slot = m_slots[(m_count - k) % kCount];
            if (!slot.hashed)
                hash(slot);
            out.push_back(QByteArray(reinterpret_cast<const char *>(slot.digest.data()), qsizetype(slot.digest.size())).toHex());
        }
        return out;
    }
    void release()
    {
        for (Slot &slot : m_slots)
            slot = Slot();
        m_count = 0;
        m_sinceSettle = 0;
    }

private:
    struct Slot {
        PaddedBuffer bytes;
        const char *view = nullptr;  // into the current piece until settle()
        std::size_t size = 0;
        bool hashed = false;  // hashed early: `bytes` given back
        std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    };

    Slot &next()
    {
        Slot &slot = m_slots[m_count % kCount];
        ++m_count;
        ++m_sinceSettle;
        slot.view = nullptr;
        slot.hashed = false;
        return slot;
    }
    static void hash(Slot &slot)
    {
        crypto_hash_sha256(slot.digest.data(), reinterpret_cast<const unsigned char *>(slot.view ? slot.view : slot.bytes.data()),
                           slot.size);
        slot.hashed = true;
    }
    // Large blocks: the oldest kept bytes are hashed now and their buffers given back, so that
    // memory stays within the budget (only the newest block may pass it alone).
    void keepWithinBudget()
    {
        std::size_t held = 0;
        for (const Slot &slot : m_slots)
            held += slot.bytes.capacity();
        if (held <= m_budget)
            return;
        for (std::size_t k = std::min(m_count, kCount); k > 1 && held > m_budget; --k) {
            Slot &slot = m_slots[(m_count - k) % kCount];
            if (slot.view || slot.bytes.capacity() == 0)
                continue;
            if (!slot.hashed)
                hash(slot);
            held -= slot.bytes.capacity();
            slot.bytes.release();
        }
    }

    std::array<Slot, kCount> m_slots;
    std::size_t m_count = 0;        // blocks so far
    std::size_t m_sinceSettle = 0;  // of which the newest may be views
    std::size_t m_budget;
};

// Finding the end of one container element: brackets outside strings, strings with escapes.
struct ElementScan {
    int depth = 0;
    bool inString = false;
    bool escape = false;

    enum Stop { More, Closed, TooDeep };

    // One byte; Closed/TooDeep when this byte ends the scan.
    Stop step(unsigned char b)
    {
        const bool escaped = escape;
        escape = false;
        if (b == '\\') {
            escape = !escaped;
            return More;
        }
        if (b == '"') {
            if (!escaped)
                inString = !inString;
            return More;
        }
        if (inString)
            return More;
        if (b == '{' || b == '[') {
            if (++depth > kDepthCutoff)
                return TooDeep;
        } else if (b == '}' || b == ']') {
            if (--depth == 0)
                return Closed;
        }
        return More;
    }

    // Scans data[i, size); `at` is the index after the byte that stopped the scan, or size.
    Stop run(const unsigned char *data, std::size_t i, std::size_t size, std::size_t &at)
    {
#if defined(__SSE2__)
        // 64 bytes at a time: one mask per kind of byte, strings found by a prefix XOR of the
        // quotes. A window with a backslash (rare in a chain) goes byte by byte.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i lower = _mm_set1_epi8(0x20);  // '[' | 0x20 == '{', ']' | 0x20 == '}'
        const __m128i open = _mm_set1_epi8('{');
        const __m128i close = _mm_set1_epi8('}');
        for (; i + 64 <= size; i += 64) {
            std::uint64_t q = 0, bs = 0, op = 0, cl = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 16 * k));
                const __m128i folded = _mm_or_si128(v, lower);
                const int shift = 16 * k;
                q |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << shift;
                bs |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)))) << shift;
                op |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, open)))) << shift;
                cl |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, close)))) << shift;
            }
            if (bs || escape) {
                for (std::size_t j = i; j < i + 64; ++j) {
                    if (const Stop stop = step(data[j]); stop != More) {
                        at = j + 1;
                        return stop;
                    }
                }
                continue;
            }
            std::uint64_t strings = q;
            strings ^= strings << 1;
            strings ^= strings << 2;
            strings ^= strings << 4;
            strings ^= strings << 8;
            strings ^= strings << 16;
            strings ^= strings << 32;
            if (inString)
                strings = ~strings;
            inString = (strings >> 63) != 0;
            op &= ~strings;
            cl &= ~strings;
            if (!(op | cl))
                continue;
            const int opens = std::popcount(op);
            const int closes = std::popcount(cl);
            if (depth - closes > 0 && depth + opens <= kDepthCutoff) {
                depth += opens - closes;
                continue;
            }
            for (std::uint64_t m = op | cl; m; m &= m - 1) {
                const int bit = std::countr_zero(m);
                if ((op >> bit) & 1) {
                    if (++depth > kDepthCutoff) {
                        at = i + std::size_t(bit) + 1;
                        inString = false;
                        return TooDeep;
                    }
                } else if (--depth == 0) {
                    at = i + std::size_t(bit) + 1;
                    inString = false;
                    return Closed;
                }
            }
        }
#endif
        for (; i < size; ++i) {
            if (const Stop stop = step(data[i]); stop != More) {
                at = i + 1;
                return stop;
            }
        }
        at = size;
        return More;
    }
};

bool isStage1(error_code e)
{
    return e == simdjson::UTF8_ERROR || e == simdjson::UNESCAPED_CHARS || e == simdjson::UNCLOSED_STRING;
}

std::string capText(const char *what, std::size_t bytes)
{
    return "FormatException: " + std::string(what) + " than " + std::to_string(bytes) + " bytes";
}

}  // namespace

struct ChainStreamParser::Impl {
    // Where the reader is in the root value, as simdjson's walk would be.
    enum class State {
        Start, ObjectFirst, Key, Colon, MemberValue, ObjectNext, Done,
        ArrayFirst, ArrayValue, ArrayNext,
        Skip,  // a structural failure is known: only the first stage still looks at the bytes
    };
    enum class Root { None, Object, Array, Scalar };
    enum class ArrayKind { Chain, Member, Root };
    enum class SpanKind { Key, MemberValue, Element, Root };

    Impl(const QString &ownAddress, quint64 firstBlock, ChainStreamLimits caps)
        : ownUtf8(ownAddress.toUtf8()), ownText(QString::fromUtf8(ownUtf8)), plain(own()),
          firstBlock(firstBlock), limits(caps), recent(caps.recentBlockBytes)
    {
        // An element holds its two brackets, a value at least one byte.
        limits.maxBlockBytes = std::max<std::size_t>(limits.maxBlockBytes, 2);
        limits.maxValueBytes = std::max<std::size_t>(limits.maxValueBytes, 1);
    }

    std::string_view own() const { return {ownUtf8.constData(), std::size_t(ownUtf8.size())}; }

    void feed(const char *bytes, std::size_t size);
    std::size_t level(const unsigned char *data, std::size_t size, std::size_t i);
    std::size_t element(const unsigned char *data, std::size_t size, std::size_t i);
    std::size_t tooLarge(const unsigned char *data, std::size_t i, std::size_t cut);
    void tooLong();
    void outOfMemory();
    void token(unsigned char b);
    void memberValue(unsigned char b);
    void arrayValue(unsigned char b);
    void endArray() { state = arrayKind == ArrayKind::Root ? State::Done : State::ObjectNext; }
    void beginSpan(SpanKind kind, unsigned char b);
    void endSpan();
    void beginElement(unsigned char opener, bool deep);
    bool isChainBlock() const { return state != State::MemberValue && arrayKind == ArrayKind::Chain; }
    bool plainBlock(const char *bytes);
    void elementRead(const char *bytes, std::size_t size, bool inPlace);
    error_code parse(dom::parser &parser, const char *bytes, std::size_t size, dom::element &out);
    error_code parseWrapped(dom::element &out);
    error_code parseCut(const char *bytes, std::size_t size, dom::element &out);
    void failed(error_code e);
    void skip();
    void chainElement(dom::element value);
    ChainStreamResult finish();

    QByteArray ownUtf8;
    QString ownText;  // shared by the own transactions found
    PlainBlockReader plain;
    quint64 firstBlock;
    ChainStreamLimits limits;
    dom::parser deepParser;
    dom::parser shallowParser;

    Stage1 s1;
    State state = State::Start;
    Root root = Root::None;
    ArrayKind arrayKind = ArrayKind::Root;
    bool anyToken = false;
    unsigned char lastNonSpace = 0;
    std::optional<error_code> structural;  // the first failure after the first stage
    std::string overCap;  // a cap passed, in the place of a structural failure
    bool noMemory = false;  // an allocation failed: nothing is read any more

    // The member being read, and the members that count.
    bool memberIsChain = false;
    bool memberIsFrom = false;
    bool chainSeen = false;
    bool chainNotArray = false;
    bool fromSeen = false;
    bool fromBad = false;
    std::optional<quint64> from;

    // A value other than a container, taken whole before simdjson reads it.
    bool inSpan = false;
    SpanKind spanKind = SpanKind::Root;
    std::string span;

    // A container value being read.
    bool inElement = false;
    bool elementDeep = false;
    bool elementHeld = false;  // its first bytes came in an earlier piece and are in `held`
    char elementOpener = '{';
    std::size_t elementStart = 0;  // index in the current piece when not held
    ElementScan scan;
    bool plainUnsure = false;  // the plain reader gave this element up: no second try
    std::size_t lastBlockSize = 0;
    PaddedBuffer held;
    PaddedBuffer scratch;

    RecentBlocks recent;  // the last elements of "chain"

    std::size_t fed = 0;
    std::size_t blocks = 0;
    QByteArray firstPreviousHash;
    std::optional<std::string> ruleError;
    std::vector<ChainRules::Match> matches;
    // Made as each block is read, on the parse's own thread while the transfer goes on, rather
    // than all at the end.
    QList<Transaction> found;
};

void ChainStreamParser::Impl::feed(const char *bytes, std::size_t size)
{
    fed += size;
    if (noMemory)
        return;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    std::size_t i = 0;
    while (i < size) {
        if (state == State::Skip) {
            s1.consume(data + i, size - i);
            break;
        }
        i = inElement ? element(data, size, i) : level(data, size, i);
    }
    if (inElement && !elementHeld) {  // opened by the last byte of the piece
        held.clear();
        held.append(bytes + elementStart, size - elementStart);
        elementHeld = true;
    }
    recent.settle();
    for (std::size_t k = size; k > 0; --k) {
        if (!isSpace(data[k - 1])) {
            lastNonSpace = data[k - 1];
            break;
        }
    }
}

// Byte by byte between the elements: the root object, its keys and small values, the commas.
std::size_t ChainStreamParser::Impl::level(const unsigned char *data, std::size_t size, std::size_t i)
{
    for (; i < size; ++i) {
        const unsigned char b = data[i];
        if (b >= 0x80 || s1.utf8Need)
            s1.utf8(b);
        bool start = false;
        bool space = false;
        if (s1.inString) {
            if (b < 0x20)
                s1.unescaped = true;
            if (s1.escape)
                s1.escape = false;
            else if (b == '\\')
                s1.escape = true;
            else if (b == '"')
                s1.inString = false;
        } else {
            const bool escaped = s1.escape;
            s1.escape = false;
            if (isSpace(b)) {
                space = true;
                s1.afterScalar = false;
            } else if (isOperator(b)) {
                start = true;
                s1.afterScalar = false;
            } else if (b == '"' && !escaped) {
                // A quote right after a number or a word does not start a value of its own.
                start = !s1.afterScalar;
                s1.inString = true;
                s1.afterScalar = false;
            } else {
                start = !s1.afterScalar;
                s1.afterScalar = true;
                if (b == '\\' && !escaped)
                    s1.escape = true;
            }
        }
        if (inSpan) {
            if (!start && !space) {
                if (span.size() == limits.maxValueBytes) {
                    tooLong();
                    return i + 1;
                }
                span.push_back(char(b));
                continue;
            }
            endSpan();
            if (state == State::Skip)
                return i + 1;
        }
        if (!start)
            continue;
        anyToken = true;
        token(b);
        if (state == State::Skip)
            return i + 1;
        if (inElement) {
            elementStart = i;
            return i + 1;
        }
    }
    return i;
}

void ChainStreamParser::Impl::token(unsigned char b)
{
    switch (state) {
    case State::Start:
        if (b == '{') {
            root = Root::Object;
            state = State::ObjectFirst;
        } else if (b == '[') {
            root = Root::Array;
            arrayKind = ArrayKind::Root;
            state = State::ArrayFirst;
        } else {
            root = Root::Scalar;
            beginSpan(SpanKind::Root, b);
        }
        return;
    case State::ObjectFirst:
        if (b == '}') {
            state = State::Done;
            return;
        }
        [[fallthrough]];
    case State::Key:
        if (b == '"')
            beginSpan(SpanKind::Key, b);
        else
            failed(simdjson::TAPE_ERROR);
        return;
    case State::Colon:
        if (b == ':')
            state = State::MemberValue;
        else
            failed(simdjson::TAPE_ERROR);
        return;
    case State::MemberValue:
        memberValue(b);
        return;
    case State::ObjectNext:
        if (b == ',')
            state = State::Key;
        else if (b == '}')
            state = State::Done;
        else
            failed(simdjson::TAPE_ERROR);
        return;
    case State::ArrayFirst:
        if (b == ']') {
            endArray();
            return;
        }
        [[fallthrough]];
    case State::ArrayValue:
        arrayValue(b);
        return;
    case State::ArrayNext:
        if (b == ',')
            state = State::ArrayValue;
        else if (b == ']')
            endArray();
        else
            failed(simdjson::TAPE_ERROR);
        return;
    case State::Done:  // more after the root value
    case State::Skip:
        failed(simdjson::TAPE_ERROR);
        return;
    }
}

void ChainStreamParser::Impl::memberValue(unsigned char b)
{
    if (memberIsChain && b != '[')
        chainNotArray = true;
    if (memberIsFrom && (b == '{' || b == '['))
        fromBad = true;
    if (b == '[') {
        // Arrays are read element by element, so that a second "chain" costs no more than the first.
        arrayKind = memberIsChain ? ArrayKind::Chain : ArrayKind::Member;
        state = State::ArrayFirst;
    } else if (b == '{') {
        beginElement(b, false);
    } else if (isOperator(b)) {
        failed(simdjson::TAPE_ERROR);
    } else {
        beginSpan(SpanKind::MemberValue, b);
    }
}

void ChainStreamParser::Impl::arrayValue(unsigned char b)
{
    if (b == '{' || b == '[')
        beginElement(b, arrayKind != ArrayKind::Root);
    else if (isOperator(b))
        failed(simdjson::TAPE_ERROR);
    else
        beginSpan(SpanKind::Element, b);
}

void ChainStreamParser::Impl::beginSpan(SpanKind kind, unsigned char b)
{
    inSpan = true;
    spanKind = kind;
    span.assign(1, char(b));
}

void ChainStreamParser::Impl::endSpan()
{
    inSpan = false;
    dom::element value;
    if (spanKind == SpanKind::Root) {
        // A root scalar is read as a document of its own, as simdjson reads it.
        scratch.clear();
        scratch.append(span.data(), span.size());
        scratch.terminate();
        if (const error_code e = parse(shallowParser, scratch.data(), scratch.size(), value))
            failed(e);
        else
            state = State::Done;
        return;
    }
    if (const error_code e = parseWrapped(value)) {
        failed(e);
        return;
    }
    switch (spanKind) {
    case SpanKind::Key: {
        const std::string_view key = value.get_string().value_unsafe();
        memberIsChain = !chainSeen && key == "chain";
        chainSeen = chainSeen || memberIsChain;
        memberIsFrom = !fromSeen && key == "from";
        fromSeen = fromSeen || memberIsFrom;
        state = State::Colon;
        return;
    }
    case SpanKind::MemberValue:
        if (memberIsFrom) {
            std::uint64_t count = 0;
            std::int64_t signedCount = 0;
            if (value.get(count) == simdjson::SUCCESS)
                from = count;
            else if (value.get(signedCount) == simdjson::SUCCESS && signedCount >= 0)
                from = quint64(signedCount);
            else
                fromBad = true;
        }
        state = State::ObjectNext;
        return;
    case SpanKind::Element:
        if (arrayKind == ArrayKind::Chain) {
            chainElement(value);
            recent.copy(span.data(), span.size());
        }
        state = State::ArrayNext;
        return;
    case SpanKind::Root:
        return;
    }
}

void ChainStreamParser::Impl::beginElement(unsigned char opener, bool deep)
{
    inElement = true;
    elementDeep = deep;
    elementHeld = false;
    elementOpener = char(opener);
    scan = ElementScan{1, false, false};
    plainUnsure = false;
}

std::size_t ChainStreamParser::Impl::element(const unsigned char *data, std::size_t size, std::size_t i)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    // The element's bytes are read no further than its cap: `end`.
    const std::size_t before = elementHeld ? held.size() : i - elementStart;
    const std::size_t end = i + std::min(size - i, limits.maxBlockBytes - before);
    // A block that starts in this piece and seems to fit: the plain reader finds its end itself,
    // so the splitter does not pass over it first.
    const bool mayBePlain = elementOpener == '{' && isChainBlock();
    if (mayBePlain && !elementHeld && i == elementStart + 1 && size - elementStart >= lastBlockSize) {
        const PlainBlockReader::Outcome outcome = plain.read(bytes + elementStart, end - elementStart);
        if (outcome == PlainBlockReader::Outcome::Read && plainBlock(bytes + elementStart)) {
            inElement = false;
            elementRead(bytes + elementStart, plain.length(), true);
            return elementStart + plain.length();
        }
        plainUnsure = outcome != PlainBlockReader::Outcome::Cut;
    }
    std::size_t at = end;
    const ElementScan::Stop stop = scan.run(data, i, end, at);
    if (stop == ElementScan::More) {
        if (end < size)
            return tooLarge(data, i, end);
        // Kept until its end arrives; the piece is gone after this call.
        if (!elementHeld) {
            held.clear();
            i = elementStart;
            elementHeld = true;
        }
        held.append(bytes + i, size - i);
        return size;
    }

    inElement = false;
    // Parsed where it lies when simdjson may read its padding there, else from `held`.
    const bool inPlace = !elementHeld && at + kPadding <= size;
    if (!inPlace) {
        if (!elementHeld) {
            held.clear();
            i = elementStart;
        }
        held.append(bytes + i, at - i);
        held.terminate();
    }
    const char *begin = inPlace ? bytes + elementStart : held.data();
    const std::size_t length = inPlace ? at - elementStart : held.size();

    dom::element value;
    if (stop == ElementScan::TooDeep || begin[length - 1] != closerOf(elementOpener)) {
        // Whatever the whole document's walk meets first lies inside these bytes: simdjson reads
        // them closed by the right bracket in place of the wrong one (or of the deep remainder).
        const error_code e = parseCut(begin, length - 1, value);
        failed(e ? e : simdjson::TAPE_ERROR);
        s1.inString = false;
        s1.escape = false;
        s1.utf8Need = 0;
        return at;
    }
    if (mayBePlain && !plainUnsure && plain.read(begin, length) == PlainBlockReader::Outcome::Read
        && plain.length() == length && plainBlock(begin)) {
        elementRead(begin, length, inPlace);
        return at;
    }
    if (const error_code e = parse(elementDeep ? deepParser : shallowParser, begin, length, value)) {
        failed(e);
        return at;
    }
    if (isChainBlock())
        chainElement(value);
    elementRead(begin, length, inPlace);
    return at;
}

// The element passes its cap at data[cut]: a failure in the place of a structural one. The first
// stage reads its bytes so far, as it reads everything after a structural failure.
std::size_t ChainStreamParser::Impl::tooLarge(const unsigned char *data, std::size_t i, std::size_t cut)
{
    if (elementHeld)
        s1.consume(reinterpret_cast<const unsigned char *>(held.data()) + 1, held.size() - 1);
    else
        i = elementStart + 1;
    s1.consume(data + i, cut - i);
    overCap = capText(isChainBlock() ? "a block is larger" : "a value is larger", limits.maxBlockBytes);
    skip();
    held.release();
    return cut;
}

// A scalar passes its cap: the same for a value held on its own.
void ChainStreamParser::Impl::tooLong()
{
    overCap = capText("a value is longer", limits.maxValueBytes);
    skip();
    std::string().swap(span);
}

// What is held goes, and nothing is read any more: the answer fails with this whatever it holds.
void ChainStreamParser::Impl::outOfMemory()
{
    noMemory = true;
    skip();
    std::string().swap(span);
    held.release();
    scratch.release();
    recent.release();
    std::vector<ChainRules::Match>().swap(matches);
    found = QList<Transaction>();
    deepParser = dom::parser();
    shallowParser = dom::parser();
}

// A block the plain reader has read (in `plain`): counted, its own transactions read by ChainRules
// as the whole block would be. False, with nothing changed, when ChainRules finds fault with one.
bool ChainStreamParser::Impl::plainBlock(const char *bytes)
{
    if (!ruleError) {
        const qsizetype before = found.size();
        for (const PlainBlockReader::Span &span : plain.ownTransactions()) {
            scratch.clear();
            scratch.append(bytes + span.begin, span.size);
            scratch.terminate();
            dom::element tx;
            matches.clear();
            bool read = parse(shallowParser, scratch.data(), scratch.size(), tx) == simdjson::SUCCESS;
            try {
                if (read)
                    ChainRules::readTransaction(tx, own(), matches);
            } catch (const FormatError &) {
                read = false;  // the thorough way gives the same failure, in its place in the block
            }
            if (!read) {
                found.erase(found.begin() + before, found.end());
                return false;
            }
            ChainRules::append(matches, ownText, firstBlock + blocks + 1, found);
        }
    }
    if (blocks++ == 0)
        firstPreviousHash = QByteArray(plain.previousHash().data(), qsizetype(plain.previousHash().size()));
    return true;
}

void ChainStreamParser::Impl::elementRead(const char *bytes, std::size_t size, bool inPiece)
{
    s1.afterScalar = false;
    if (state == State::MemberValue) {
        state = State::ObjectNext;
        return;
    }
    if (arrayKind == ArrayKind::Chain) {
        lastBlockSize = size;
        if (inPiece)
            recent.view(bytes, size);
        else
            recent.take(held);
    }
    state = State::ArrayNext;
}

void ChainStreamParser::Impl::chainElement(dom::element value)
{
    if (blocks++ == 0) {
        std::string_view hash;
        if (value.is_object() && value.at_key("previous_hash").get(hash) == simdjson::SUCCESS)
            firstPreviousHash = QByteArray(hash.data(), qsizetype(hash.size()));
    }
    if (ruleError)
        return;
    matches.clear();
    try {
        ChainRules::readBlock(value, own(), matches);
    } catch (const FormatError &e) {
        ruleError = e.what();
        found = {};
        return;
    }
    ChainRules::append(matches, ownText, firstBlock + blocks, found);
}

error_code ChainStreamParser::Impl::parse(dom::parser &parser, const char *bytes, std::size_t size,
                                          dom::element &out)
{
    // The parser sizes itself to each larger document; growing by doubling spares a reallocation
    // per slightly larger block.
    if (size > parser.capacity()) {
        // An element of an array inside the root object starts two levels down, the root's own
        // members and the root array's elements one level down.
        const std::size_t depth = &parser == &deepParser ? kMaxDepth - 2 : kMaxDepth - 1;
        const std::size_t capacity = std::max(
            {size, std::min(2 * parser.capacity(), limits.maxBlockBytes + 2), std::size_t(4096)});
        if (const error_code e = parser.allocate(capacity, depth)) {
            if (e == simdjson::MEMALLOC)
                throw std::bad_alloc();
            return e;
        }
    }
    return parser.parse(reinterpret_cast<const std::uint8_t *>(bytes), size, false).get(out);
}

// A value that is not a container, read as the one element of an array: the same reading as in
// place (what follows it in the body is a bracket, a comma, a colon or a space, all of which end it).
error_code ChainStreamParser::Impl::parseWrapped(dom::element &out)
{
    scratch.clear();
    scratch.push('[');
    scratch.append(span.data(), span.size());
    scratch.push(']');
    scratch.terminate();
    dom::element array;
    if (const error_code e = parse(shallowParser, scratch.data(), scratch.size(), array))
        return e;
    return array.at(0).get(out);
}

// The first bytes of a container element, closed by the bracket that matches its opener.
error_code ChainStreamParser::Impl::parseCut(const char *bytes, std::size_t size, dom::element &out)
{
    PaddedBuffer copy;
    copy.append(bytes, std::min(size, kMaxElementCut));
    copy.push(closerOf(elementOpener));
    copy.terminate();
    return parse(elementDeep ? deepParser : shallowParser, copy.data(), copy.size(), out);
}

void ChainStreamParser::Impl::failed(error_code e)
{
    if (e == simdjson::UTF8_ERROR)
        s1.utf8Error = true;
    else if (e == simdjson::UNESCAPED_CHARS)
        s1.unescaped = true;
    else if (!structural)
        structural = e;
    skip();
}

void ChainStreamParser::Impl::skip()
{
    state = State::Skip;
    inSpan = false;
    inElement = false;
}

ChainStreamResult ChainStreamParser::Impl::finish()
{
    if (noMemory)
        fail("out of memory reading the chain");
    bool unclosed = s1.inString;
    if (inElement) {
        // The body ends inside a container: its bytes get the first stage here, and what a walk
        // would find in them before running out.
        unclosed = scan.inString;
        Stage1 rest;
        rest.consume(reinterpret_cast<const unsigned char *>(held.data()), held.size());
        s1.utf8Error = s1.utf8Error || rest.utf8Error || rest.utf8Need;
        s1.unescaped = s1.unescaped || rest.unescaped;
        if (!unclosed && !structural) {
            dom::element value;
            const error_code e = parseCut(held.data(), held.size(), value);
            structural = e && !isStage1(e) ? e : simdjson::TAPE_ERROR;
        }
        inElement = false;
    } else if (inSpan && spanKind == SpanKind::Root && !unclosed) {
        endSpan();
    }
    if (s1.utf8Need)
        s1.utf8Error = true;

    if (unclosed)
        fail(simdjson::error_message(simdjson::UNCLOSED_STRING));
    if (s1.unescaped)
        fail(simdjson::error_message(simdjson::UNESCAPED_CHARS));
    if (!anyToken)
        fail(simdjson::error_message(simdjson::EMPTY));
    if (s1.utf8Error)
        fail(simdjson::error_message(simdjson::UTF8_ERROR));
    // simdjson checks that a root container is closed before it walks it.
    if ((root == Root::Object && lastNonSpace != '}') || (root == Root::Array && lastNonSpace != ']'))
        fail(simdjson::error_message(simdjson::TAPE_ERROR));
    if (structural)
        fail(simdjson::error_message(*structural));
    if (!overCap.empty())
        throw FormatError(overCap);
    if (state != State::Done)
        fail(simdjson::error_message(simdjson::TAPE_ERROR));
    if (root != Root::Object)
        fail("the answer is not a JSON object");
    if (!chainSeen)
        fail("the answer has no \"chain\"");
    if (chainNotArray)
        fail("\"chain\" is not an array");
    if (fromBad)
        fail("\"from\" is not a block count");

    ChainStreamResult result;
    result.blocks = blocks;
    result.ruleError = ruleError;
    result.from = from;
    result.firstPreviousHash = firstPreviousHash;
    const std::string_view last = recent.last();
    result.lastBlock = QByteArray(last.data(), qsizetype(last.size()));
    result.recentHashes = recent.hashes();
    if (!ruleError)
        result.transactions = std::move(found);
    return result;
}

ChainStreamParser::ChainStreamParser(QString ownAddress, quint64 firstBlock, ChainStreamLimits limits)
    : d(std::make_unique<Impl>(ownAddress, firstBlock, limits))
{
}

ChainStreamParser::~ChainStreamParser() = default;

// feed() runs on a worker thread, where an exception that escapes ends the process.
void ChainStreamParser::feed(const char *data, std::size_t size)
{
    try {
        d->feed(data, size);
    } catch (const std::bad_alloc &) {
        d->outOfMemory();
    }
}

ChainStreamResult ChainStreamParser::finish()
{
    try {
        return d->finish();
    } catch (const std::bad_alloc &) {
        d->outOfMemory();
    }
    return d->finish();
}

std::size_t ChainStreamParser::bytesFed() const
{
    return d->fed;
}

std::size_t ChainStreamParser::blocksSoFar() const
{
    return d->blocks;
}
