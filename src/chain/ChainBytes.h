#pragma once

#include <string_view>

// Byte-level tests shared by the chain readers, inline on their hot paths. The plain reader
// decides which transactions ChainRules ever sees, so both must compare addresses alike.
namespace chainbytes {

inline bool isSpace(unsigned char b)
{
    return b == ' ' || b == '\n' || b == '\r' || b == '\t';
}

// Addresses of one length mostly differ in their first byte: checked inline, that spares a
// memcmp call on nearly every transaction.
inline bool same(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

} // namespace chainbytes
