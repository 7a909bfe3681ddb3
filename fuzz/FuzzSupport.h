#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The fuzzer's input as a QByteArray that owns a copy: Qt may keep or share it beyond the call.
inline QByteArray fuzzBytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A broken property is a finding: stop here, so libFuzzer keeps the input.
inline void fuzzCheck(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        __builtin_trap();
    }
}
