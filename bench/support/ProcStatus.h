#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A "kB" field of /proc/self/status (VmRSS, VmHWM); -1 when it is not there.
inline long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
            return std::strtol(line.c_str() + keyLength + 1, nullptr, 10);
    return -1;
}
