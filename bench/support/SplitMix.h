#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

// splitmix64: fast and deterministic, so every run of a benchmark works on the same chain.
struct SplitMix {
    std::uint64_t state = 0x5eed;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::string hex(int chars)
    {
        static const char digits[] = "0123456789abcdef";
        std::string s(std::size_t(chars), '0');
        for (int i = 0; i < chars; i += 16) {
            std::uint64_t v = next();
            for (int j = i; j < std::min(chars, i + 16); ++j, v >>= 4)
                s[std::size_t(j)] = digits[v & 15];
        }
        return s;
    }
};
