// Records of the simulators written and read on in-memory streams whose object references stand
// for objects of a table, and the seeds the targets of this folder write for their corpora.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "persist/savegame/reference_streams.h"

namespace simfuzz {

inline std::vector<uint8> Written(const cIKWSerializable& object, const std::vector<const void*>& refs) {
    cMemReferenceOStream out(refs);
    object.Write(out);
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

inline bool ReadBytes(cIKWSerializable& object, const uint8* data, size_t size,
                      const std::vector<cIKWSerializable*>& refs) {
    cMemReferenceIStream in(data, static_cast<uint32>(size), refs);
    return object.Read(in);
}

inline void WriteSeed(const std::string& path, uint8 kind, const std::vector<uint8>& record) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputc(kind, f);
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
}

} // namespace simfuzz
