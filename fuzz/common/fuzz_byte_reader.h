// The input of a fuzz target taken as a run of values: each read takes the next bytes of the input
// as they are, and a read past its end gives a value of zeros and takes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzbytes {

struct Reader {
    const uint8_t* data;
    size_t size;
    template <typename T> T Get() {
        T v{};
        if (size >= sizeof(T)) {
            std::memcpy(&v, data, sizeof(T));
            data += sizeof(T);
            size -= sizeof(T);
        }
        return v;
    }
};

} // namespace fuzzbytes
