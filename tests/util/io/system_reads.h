// The number of read calls the process has made of the system (the "syscr" line of
// /proc/self/io), to tell a reader that asks for blocks from one that asks for every few bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

// Empty when the system does not report it.
inline std::optional<uint64_t> SystemReadCalls() {
    std::ifstream in("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (in >> name >> value)
        if (name == "syscr:")
            return value;
    return std::nullopt;
}
